// Turns the commands' reports into the caption and hands it to a sink at most ten
// times a second; the end of a command is shown at once, so that its outcome is never
// left unsaid.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "host/caption/caption_sink.hpp"
#include "host/caption/caption_text.hpp"
#include "machine/clock.hpp"
#include "machine/work_report.hpp"

namespace host::caption {

class CaptionTracker final : public machine::WorkReport {
public:
    static constexpr std::chrono::milliseconds kInterval{100};

    // `card` says what card the program talks to and `columns` how wide the text may be;
    // both are asked at every update.
    CaptionTracker(const machine::Clock& clock, CaptionSink& sink, std::function<std::string()> card, int (*columns)());

    // Shows the card alone, as before any command.
    void start();
    // Shows the caption again if what the card says has changed (a camera lost or back),
    // at most ten times a second.
    void refresh();

    void frame_shown() override;
    void preview_ended() override;
    void series_progress(int saved, int total, const std::string& last_file) override;
    void series_ended(const std::string& last_file) override;
    void file_written(const std::string& host_path) override;

    const CaptionFacts& facts() const { return facts_; }

private:
    // Shows the facts when the last update is old enough, or now when `at_once`.
    void update(bool at_once);

    const machine::Clock& clock_;
    CaptionSink& sink_;
    std::function<std::string()> card_;
    int (*columns_)();
    CaptionFacts facts_;
    machine::Clock::duration last_shown_{};
    bool shown_once_ = false;
    machine::Clock::duration series_start_{};
    std::string series_file_;                  // the series' last file, made absolute only when shown
    machine::Clock::duration frames_since_{};  // when the frames counted in frames_ began
    long frames_ = 0;
};

}  // namespace host::caption
