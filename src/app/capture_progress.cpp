#include "app/capture_progress.hpp"

#include <cmath>

#include "text/format.hpp"
#include "text/translate.hpp"

namespace app {
namespace {

// As often as a person reads it, and no more: the line costs a write each time.
constexpr std::chrono::milliseconds kRedraw{250};

double seconds_of(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

}  // namespace

CaptureProgress::CaptureProgress(std::FILE* out, bool show_line, long total)
    : out_(out), show_(show_line), total_(total)
{
}

std::string CaptureProgress::clock_text(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0) {
        return "--:--:--";
    }
    const auto whole = static_cast<long long>(std::ceil(seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

void CaptureProgress::update(long done, std::chrono::steady_clock::duration elapsed)
{
    if (!show_ || (drawn_ && done != total_ && elapsed - last_draw_ < kRedraw)) {
        return;
    }
    last_draw_ = elapsed;
    drawn_ = true;
    const double seconds = seconds_of(elapsed);
    const double fps = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    const double left = done > 0 && fps > 0 ? static_cast<double>(total_ - done) / fps : -1;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f", fps);
    // TRANSLATORS: the frames saved, how many in all, the frames per second, the time left.
    const std::string line = text::format(text::tr("frame %s / %s  %s fps  time left %s"),
                                          {std::to_string(done), std::to_string(total_), rate, clock_text(left)});
    std::fprintf(out_, "\r%s\x1b[K", line.c_str());
    std::fflush(out_);
}

void CaptureProgress::clear()
{
    if (drawn_) {
        std::fputs("\r\x1b[K", out_);
        std::fflush(out_);
        drawn_ = false;
    }
}

std::string CaptureProgress::failure(const std::string& why, long saved)
{
    // TRANSLATORS: why the run ended, then how many frames it saved.
    const std::string_view said =
        text::tr_plural("%s; %s frame saved", "%s; %s frames saved", static_cast<unsigned long>(saved));
    return text::format(said, {why, std::to_string(saved)});
}

std::string CaptureProgress::summary(long saved, const std::string& where, std::chrono::steady_clock::duration whole,
                                     std::chrono::steady_clock::duration opening, const std::string& opened)
{
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.3f", seconds_of(whole));
    char opening_seconds[64];
    std::snprintf(opening_seconds, sizeof opening_seconds, "%.3f", seconds_of(opening));
    // TRANSLATORS: how many frames were saved, where, in how many seconds, how many of them
    // opening what ("source", "card").
    const std::string_view said =
        text::tr_plural("%s frame saved to %s in %s s (%s s of it opening the %s)",
                        "%s frames saved to %s in %s s (%s s of it opening the %s)", static_cast<unsigned long>(saved));
    return text::format(said, {std::to_string(saved), where, seconds, opening_seconds, opened});
}

}  // namespace app
