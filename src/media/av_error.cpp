#include "media/av_error.hpp"

#include <cstdarg>
#include <mutex>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace media {
namespace {

// Each thread keeps its own: an open and the messages it causes happen on one thread.
thread_local std::string last_error;

void keep_errors(void* context, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_ERROR) {
        return;
    }
    char line[512];
    int prefix = 0;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &prefix);
    std::string text = line;
    // The line without the "[tls @ 0x...] " its context puts before it, nor its newline.
    if (const std::size_t close = text.find("] "); text.starts_with('[') && close != std::string::npos) {
        text.erase(0, close + 2);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    if (!text.empty()) {
        last_error = std::move(text);
    }
}

}  // namespace

std::string av_reason(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void silence_av_libraries()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(keep_errors); });
}

std::string last_library_error()
{
    return last_error;
}

void forget_library_error()
{
    last_error.clear();
}

}  // namespace media
