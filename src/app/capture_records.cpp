#include "app/capture_records.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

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
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

std::string json(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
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

}  // namespace

std::string iso8601_utc(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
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
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

base::Result<void> CaptureRecords::open(const std::string& path, bool overwrite, RecordSource source)
{
    json_ = path.ends_with(".jsonl");
    path_ = path;
    source_ = std::move(source);
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL), 0666);
    if (fd_ < 0) {
        return base::Failure{path + ": " + std::strerror(errno), errno};
    }
    return json_ ? base::Result<void>()
                 : write_line("file,index,time_utc,seconds,source,timing,base,width,height,layout\n");
}

base::Result<void> CaptureRecords::add(const FrameRecord& record)
{
    // The fields as name and value, in the header's order; appended one by one into the
    // line (GCC's -Wrestrict misreads a chain of + on temporaries).
    const std::pair<const char*, std::string> fields[] = {
        {"file", json_ ? json(record.file) : csv(record.file)},
        {"index", std::to_string(record.index)},
        {"time_utc", json_ ? json(iso8601_utc(record.taken)) : iso8601_utc(record.taken)},
        {"seconds", seconds_text(record.seconds)},
        {"source", json_ ? json(source_.source) : csv(source_.source)},
        {"timing", json_ ? json(source_.timing) : csv(source_.timing)},
        {"base", std::to_string(source_.base)},
        {"width", std::to_string(record.width)},
        {"height", std::to_string(record.height)},
        {"layout", json_ ? json(layout_text(record.layout)) : layout_text(record.layout)},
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
        line += value;
    }
    line += json_ ? "}\n" : "\n";
    return write_line(line);
}

base::Result<void> CaptureRecords::write_line(const std::string& line)
{
    if (const int err = machine::write_all(fd_, line); err != 0) {
        return base::Failure{path_ + ": " + std::strerror(err), err};
    }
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
    ::close(fd);
    return flushed;
}

}  // namespace app
