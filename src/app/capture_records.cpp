#include "app/capture_records.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include "app/utf8_check.hpp"
#include "machine/files/file_size_signal.hpp"
#include "machine/write_all.hpp"

namespace app {
namespace {

// A CSV field, quoted when it holds what would part or end it.
std::string csv(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string out = "\"";
    for (char c : text) {
        // A quote inside is doubled: a"b becomes "a""b".
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

// A JSON string. A file name is bytes, not always UTF-8, and JSON text must be: a byte
// that is no character's is written as the lone surrogate U+DC80 + (byte - 0x80), as
// Python's surrogateescape reads file names, so that os.fsencode gives the bytes back.
std::string json(std::string_view text)
{
    std::string out = "\"";
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text[0]);
        const std::size_t length = utf8_length(text);
        char escaped[8];
        if (length == 0) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", 0xDC00u + byte);
            out += escaped;
            text.remove_prefix(1);
            continue;
        }
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += text[0];
        } else if (byte < 0x20) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out + "\"";
}

// The layout as records name it: short, for scripts.
const char* layout_text(frame::PixelLayout layout)
{
    switch (layout) {
    case frame::PixelLayout::grey16:
        return "grey16";
    case frame::PixelLayout::rgb24:
        return "rgb24";
    case frame::PixelLayout::grey8:
        break;
    }
    return "grey8";
}

std::string seconds_text(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

// Whole nanoseconds as seconds, exactly: a camera's clock may be far from zero.
std::string nanoseconds_text(std::chrono::nanoseconds time)
{
    const long long ns = time.count();
    const long long whole = ns / 1'000'000'000;
    const long long part = ns % 1'000'000'000;
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld.%09lld", ns < 0 ? "-" : "", whole < 0 ? -whole : whole,
                  part < 0 ? -part : part);
    return text;
}

// The shortest text that reads back as the same number.
std::string number_text(double value)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string();
}

template <typename T> std::optional<std::string> text_of(const std::optional<T>& value, std::string (*text)(T))
{
    return value ? std::optional(text(*value)) : std::nullopt;
}

std::string integer_text(std::uint64_t value)
{
    return std::to_string(value);
}

std::string signed_text(long value)
{
    return std::to_string(value);
}

}  // namespace

CameraColumns camera_columns(const machine::LiveSource::Facts& now, const machine::LiveSource::Facts* before)
{
    CameraColumns columns{now.id,   now.timestamp, now.exposure_us,
                          now.gain, std::nullopt,  now.opening - (before != nullptr ? before->opening : 1)};
    // The camera numbers every frame it sends: numbers that never arrived were dropped on
    // the way (or by the camera); those that arrived and were passed over were not. Across
    // an opening nothing can be said: a camera that started again numbers afresh.
    if (before != nullptr && now.opening == before->opening && now.id && before->id && *now.id >= *before->id) {
        const std::uint64_t numbered = *now.id - *before->id;
        const std::uint64_t arrived = now.received - before->received;
        columns.dropped = numbered > arrived ? numbered - arrived : 0;
    }
    return columns;
}

std::string iso8601_utc(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
    // Division truncates toward zero, so a time before 1970 with a part of a second steps one
    // second back: -1 ms gives second -1 and 999 ms, while -1000 ms gives second -1 and 0 ms.
    const auto whole = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
    const long millis = static_cast<long>(((ms % 1000) + 1000) % 1000);
    std::tm parts{};
    gmtime_r(&whole, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
    return text;
}

CaptureRecords::~CaptureRecords()
{
    if (fd_ >= 0 && owned_) {
        ::close(fd_);
    }
}

base::Result<void> CaptureRecords::open(const std::string& path, const machine::Target& target, bool overwrite,
                                        RecordSource source, int standard_output)
{
    json_ = path.ends_with(".jsonl");
    path_ = path;
    source_ = std::move(source);
    int error = 0;
    if (target.kind == machine::TargetKind::standard_output) {
        fd_ = standard_output;
        error = fd_ < 0 ? EBADF : 0;
    } else if (target.is_stream()) {
        base::Result<int> opened = machine::open_stream(path);
        fd_ = opened ? *opened : -1;
        error = opened ? 0 : opened.error().code;
        owned_ = opened.has_value();
    } else {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL), 0666);
        error = fd_ < 0 ? errno : 0;
        owned_ = truncable_ = fd_ >= 0;
    }
    if (error != 0) {
        return base::Failure{path + ": " + std::strerror(error), error};
    }
    return json_ ? base::Result<void>()
                 : write_line("file,index,time_utc,seconds,source,timing,base,"
                              "frame_id,frame_time,exposure_us,gain,dropped,reconnects,slots_missed,"
                              "width,height,layout\n");
}

base::Result<void> CaptureRecords::add(const FrameRecord& record)
{
    // The fields as name and value, in the header's order; appended one by one into the
    // line (GCC's -Wrestrict misreads a chain of + on temporaries). A field the run has no
    // value for is empty in CSV, null in JSON.
    auto text = [this](const std::optional<std::string>& value) {
        return value ? (json_ ? json(*value) : csv(*value)) : std::optional<std::string>();
    };
    const CameraColumns& camera = record.camera;
    const std::pair<const char*, std::optional<std::string>> fields[] = {
        {"file", text(record.file)},
        {"index", std::to_string(record.index)},
        {"time_utc", text(iso8601_utc(record.taken))},
        {"seconds", seconds_text(record.seconds)},
        {"source", text(source_.source)},
        {"timing", text(source_.timing)},
        {"base", text_of(
                     source_.base, +[](unsigned base) { return std::to_string(base); })},
        {"frame_id", text_of(camera.frame_id, integer_text)},
        {"frame_time", text_of(camera.frame_time, nanoseconds_text)},
        {"exposure_us", text_of(camera.exposure_us, number_text)},
        {"gain", text_of(camera.gain, number_text)},
        {"dropped", text_of(camera.dropped, integer_text)},
        {"reconnects", text_of(camera.reconnects, signed_text)},
        {"slots_missed", text_of(record.slots_missed, signed_text)},
        {"width", std::to_string(record.width)},
        {"height", std::to_string(record.height)},
        {"layout", text(layout_text(record.layout))},
    };
    std::string line = json_ ? "{" : "";
    for (const auto& [name, value] : fields) {
        if (&value != &fields[0].second) {
            line += ',';
        }
        if (json_) {
            line += json(name);
            line += ':';
        }
        line += value.value_or(json_ ? "null" : "");
    }
    line += json_ ? "}\n" : "\n";
    return write_line(line);
}

base::Result<void> CaptureRecords::write_line(const std::string& line)
{
    // A record file at the file-size limit is a failure of its own, not a stop.
    const machine::FileSizeSignalHeld held;
    if (const int err = machine::write_until_stop(fd_, line); err != 0) {
        // A full disk takes part of a line: the file goes back to its last whole one.
        if (truncable_ && ::ftruncate(fd_, written_) != 0) {
            truncable_ = false;  // nothing more to do about it: the failure is said anyway
        }
        return base::Failure{path_ + ": " + std::strerror(err), err};
    }
    written_ += static_cast<off_t>(line.size());
    return {};
}

base::Result<void> CaptureRecords::close()
{
    if (fd_ < 0) {
        return {};
    }
    const int fd = fd_;
    fd_ = -1;
    base::Result<void> flushed;
    if (::fsync(fd) != 0 && errno != EINVAL) {  // a pipe or a device has nothing to flush
        flushed = base::Failure{path_ + ": " + std::strerror(errno), errno};
    }
    if (owned_) {
        ::close(fd);
    }
    return flushed;
}

}  // namespace app
