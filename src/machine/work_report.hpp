// What the commands tell the host about their work, for the host to show outside the 80 x 25
// screen; the program's own screens never show any of it.
#pragma once

#include <string>

namespace machine {

class WorkReport {
public:
    virtual ~WorkReport() = default;
    // B: one more frame on the preview.
    virtual void frame_shown() {}
    // M or B is over.
    virtual void preview_ended() {}
    // A: `saved` of `total` images saved so far, the last of them at `last_file` (host
    // path; empty while none is); 0 when the series starts.
    virtual void series_progress(int /*saved*/, int /*total*/, const std::string& /*last_file*/) {}
    // A is over; the host path of the last file it wrote, empty when it wrote none.
    virtual void series_ended(const std::string& /*last_file*/) {}
    // U wrote this file (host path).
    virtual void file_written(const std::string& /*host_path*/) {}
};

// Hears nothing: for tests, benchmarks and runs without a caption.
WorkReport& no_work_report();

}  // namespace machine
