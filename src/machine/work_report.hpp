// What the commands tell the host about their work, for the host to show outside the 80 x 25
// screen; the program's own screens never show any of it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace machine {

class WorkReport {
public:
    virtual ~WorkReport() = default;
    // A key of the main screen started its command ('A', 'B', 'C', 'G', 'M', 'Q', 'U'),
    // and the command is over; a command runs between the two and none outside them.
    virtual void command_started(char /*command*/) {}
    virtual void command_ended() {}
    // B: one more frame on the preview.
    virtual void frame_shown() {}
    // M or B is over.
    virtual void preview_ended() {}
    // A: `saved` of `total` images saved so far, the last of them at `last_file` (host
    // path; empty while none is); 0 when the series starts.
    virtual void series_progress(int /*saved*/, int /*total*/, const std::string& /*last_file*/) {}
    // A is over; the host path of the last file it wrote, empty when it wrote none.
    virtual void series_ended(const std::string& /*last_file*/) {}
    // U wrote this file (host path); a headless capture, each file it saved.
    virtual void file_written(const std::string& /*host_path*/) {}
    // A headless capture read this frame out of the card (imagelow, imagehi). Called on
    // the capture's thread: a listener copies what it keeps and returns at once.
    virtual void frame_acquired(std::span<const std::uint8_t> /*pimagelow*/, std::span<const std::uint8_t> /*pimagehi*/)
    {
    }
};

// Hears nothing: for tests, benchmarks and runs without a caption.
WorkReport& no_work_report();

// Tells every listener, in the order they were added, each thing it hears.
class WorkReportFanOut final : public WorkReport {
public:
    void add(WorkReport& listener) { listeners_.push_back(&listener); }

    void command_started(char command) override;
    void command_ended() override;
    void frame_shown() override;
    void preview_ended() override;
    void series_progress(int saved, int total, const std::string& last_file) override;
    void series_ended(const std::string& last_file) override;
    void file_written(const std::string& host_path) override;
    void frame_acquired(std::span<const std::uint8_t> pimagelow, std::span<const std::uint8_t> pimagehi) override;

private:
    std::vector<WorkReport*> listeners_;
};

}  // namespace machine
