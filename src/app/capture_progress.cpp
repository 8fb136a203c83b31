/*
 * Draws a progress line that overwrites itself in place, and words the closing summary. update and
 * clear share drawn_: it tells update whether a line is already up, and clear whether there is one
 * to erase.
 */
#include "app/capture_progress.hpp"

#include <cmath>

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
    // Rounded up to whole seconds: 64.2 becomes 65 and shows as "00:01:05".
    const auto whole = static_cast<long long>(std::ceil(seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

void CaptureProgress::update(long done, std::chrono::steady_clock::duration elapsed)
{
    // The first line and the one for the last frame ignore the interval; others wait 250 ms from
    // the last draw. After a draw at 1.00 s, a call at 1.20 s is skipped.
    if (!show_ || (drawn_ && done != total_ && elapsed - last_draw_ < kRedraw)) {
        return;
    }
    last_draw_ = elapsed;
    drawn_ = true;
    const double seconds = seconds_of(elapsed);
    const double fps = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    // 10 of 100 frames in 2 s is 5 fps, so 18 s are left; -1 makes clock_text give dashes.
    const double left = done > 0 && fps > 0 ? static_cast<double>(total_ - done) / fps : -1;
    std::fprintf(out_, "\rframe %ld / %ld  %.1f fps  time left %s\x1b[K", done, total_, fps, clock_text(left).c_str());
    std::fflush(out_);
}

void CaptureProgress::clear()
{
    if (drawn_) {
        std::fputs("\r\x1b[K", out_);
        std::fflush(out_);
        // With no line up, the next update draws at once.
        drawn_ = false;
    }
}

std::string CaptureProgress::summary(long saved, const std::string& where, std::chrono::steady_clock::duration whole,
                                     std::chrono::steady_clock::duration opening, const std::string& opened)
{
    char text[96];
    std::snprintf(text, sizeof text, " in %.3f s (%.3f s of it opening the ", seconds_of(whole), seconds_of(opening));
    return std::to_string(saved) + (saved == 1 ? " frame" : " frames") + " saved to " + where + text + opened + ")";
}

}  // namespace app
