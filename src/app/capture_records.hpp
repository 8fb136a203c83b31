// The record of a headless capture, one line per saved frame: CSV (.csv) or JSON Lines
// (.jsonl). A line is written once its file is saved, so every record names a whole file,
// and it is written whole or not at all.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unistd.h>

#include "base/result.hpp"
#include "frame/native_picture.hpp"
#include "machine/files/stream_target.hpp"
#include "machine/grabber/live_source.hpp"

namespace app {

// What a camera's row says of its frame and of the camera since the row before; each is
// unset where the source does not have it.
struct CameraColumns {
    std::optional<std::uint64_t> frame_id;               // a GenICam frame id, a V4L2 buffer's sequence
    std::optional<std::chrono::nanoseconds> frame_time;  // on the source's own clock
    std::optional<double> exposure_us;                   // read back from the camera
    std::optional<double> gain;
    std::optional<std::uint64_t> dropped;  // frames the camera numbered that never arrived
    std::optional<long> reconnects;        // times the camera was opened again
};

// The columns of a frame whose picture `now` is, after the one `before` (null for the run's first).
CameraColumns camera_columns(const machine::LiveSource::Facts& now, const machine::LiveSource::Facts* before);

struct FrameRecord {
    std::string file;  // as the user named it (UTF-8), "-" for standard output
    long index = 0;    // the frame's place in the run, from 1
    std::chrono::system_clock::time_point taken;
    double seconds = 0;                // since the run started, on the monotonic clock
    std::optional<long> slots_missed;  // with --interval: slots passed over since the row before
    CameraColumns camera;
    // The picture saved: the card's frame, or the source's own with --pixels=source.
    int width = 0;
    int height = 0;
    frame::PixelLayout layout = frame::PixelLayout::grey8;
};

// What every record of the run repeats: where the frames came from.
struct RecordSource {
    std::string source;                 // "test", a file, folder, camera or stream, or "isa"
    std::optional<std::string> timing;  // pal, ntsc, instant, "card" for the real card's own; not for a camera
    std::optional<unsigned> base;       // the card's base address; not for a camera
};

// "2026-12-24T04:40:00.123Z".
std::string iso8601_utc(std::chrono::system_clock::time_point time);

class CaptureRecords {
public:
    CaptureRecords() = default;
    ~CaptureRecords();
    CaptureRecords(const CaptureRecords&) = delete;
    CaptureRecords& operator=(const CaptureRecords&) = delete;

    // Opens `path`, which is `target`: a FIFO, the null device or standard output (then
    // `standard_output`, -1 when it was closed) is written into, a FIFO once it has a
    // reader or a stop comes; otherwise the file is made (replacing one only with
    // `overwrite`).
    base::Result<void> open(const std::string& path, const machine::Target& target, bool overwrite, RecordSource source,
                            int standard_output = STDOUT_FILENO);
    bool is_open() const { return fd_ >= 0; }
    // Fails when the line could not be written; a file then ends with the line before it.
    base::Result<void> add(const FrameRecord& record);
    // Flushes the records to the disk and closes the file.
    base::Result<void> close();

private:
    base::Result<void> write_line(const std::string& line);

    int fd_ = -1;
    bool owned_ = false;      // not standard output, which stays open
    bool truncable_ = false;  // a regular file, which a line that failed is cut from
    off_t written_ = 0;       // its bytes, all whole lines
    bool json_ = false;
    std::string path_;
    RecordSource source_;
};

}  // namespace app
