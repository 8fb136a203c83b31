#include "host/window/control_monitor.hpp"

#include <algorithm>

namespace host::window {
namespace {

constexpr std::size_t kCardPixels = static_cast<std::size_t>(frame::kFrameWidth) * frame::kFrameHeight;

}  // namespace

ControlMonitor::ControlMonitor(const machine::VideoOutput& output)
    : output_(output), grey_(kCardPixels), pixels_(kCardPixels)
{
    output_.watch();
}

bool ControlMonitor::open(std::string& error)
{
    // 640 x 480: the frame at 4:3 at a size every desktop has room for.
    const std::string title(text::tr(kMonitorLiveTitle));
    return window_.open({title.c_str(), 640, 480, frame::kFrameWidth, frame::kFrameHeight, false, SDL_ScaleModeLinear},
                        error);
}

void ControlMonitor::update()
{
    if (!is_open()) {
        return;
    }
    machine::VideoOutput::Picture now = output_.now();
    if (!stale_ && now == shown_) {
        return;
    }
    output_.render(now, machine::CardPicture(grey_.data(), grey_.size()));
    std::transform(grey_.begin(), grey_.end(), pixels_.begin(),
                   [](std::uint8_t v) { return 0xFF000000U | v * 0x010101U; });
    window_.present(pixels_, monitor_area);
    // After the picture, so that whoever reads the title finds the picture it names.
    bool frozen = now.signal == machine::VideoOutput::Signal::frozen;
    if (frozen != frozen_title_) {
        window_.set_title(std::string(text::tr(frozen ? kMonitorFrozenTitle : kMonitorLiveTitle)).c_str());
        frozen_title_ = frozen;
    }
    shown_ = now;
    stale_ = false;
}

}  // namespace host::window
