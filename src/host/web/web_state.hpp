// What /state.json says: the program's work as the commands report it (the command
// running, B's rate, A's progress, the last file saved, a headless run's progress), beside
// what the picture shows. The reports come on the program's thread, the questions on the
// server's.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "host/web/picture_feed.hpp"
#include "machine/clock.hpp"
#include "machine/work_report.hpp"

namespace host::web {

struct RunFacts {
    bool headless = false;
    std::string source;  // as --source names it
    std::string card;    // as the caption says it
    long frames = 0;     // headless: the frames the run saves
};

class WebState final : public machine::WorkReport {
public:
    // Frames a headless capture acquires go to `mailbox` too, when there is one.
    WebState(const machine::Clock& clock, RunFacts facts, FrameMailbox* mailbox = nullptr);

    void command_started(char command) override;
    void command_ended() override;
    void frame_shown() override;
    void preview_ended() override;
    void series_progress(int saved, int total, const std::string& last_file) override;
    void series_ended(const std::string& last_file) override;
    void file_written(const std::string& host_path) override;
    void frame_acquired(std::span<const std::uint8_t> pimagelow, std::span<const std::uint8_t> pimagehi) override;

    // One JSON object, the picture's signal in it.
    std::string json(Signal signal) const;

private:
    // Frames over the last half second or more: steady enough to read, and it follows a
    // change within a second.
    void count_frame();

    const machine::Clock& clock_;
    const RunFacts facts_;
    FrameMailbox* mailbox_;
    mutable std::mutex mutex_;
    char command_ = 0;
    std::optional<double> frames_per_second_;
    long frames_ = 0;  // since frames_since_
    machine::Clock::duration frames_since_{};
    struct Series {
        long saved = 0;
        long total = 0;
        machine::Clock::duration start{};
    };
    std::optional<Series> series_;
    std::string last_file_;
};

}  // namespace host::web
