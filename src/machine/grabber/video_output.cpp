/*
 * Carries the card's mode to a monitor's thread in one atomic word, so a freeze and its frame
 * number are read together. The monitor takes a snapshot with now() and hands it to render(),
 * which draws black, the frozen copy or the source's frame.
 */
#include "machine/grabber/video_output.hpp"

#include <algorithm>

namespace machine {

void VideoOutput::show_frozen(std::uint64_t frame, std::span<const std::uint8_t> memory)
{
    if (watched_.load(std::memory_order_relaxed)) {
        std::lock_guard lock(frozen_mutex_);
        frozen_.assign(memory.begin(), memory.end());
    }
    // Stored after the copy, so a monitor that sees the freeze finds its pixels ready; frame 5 is
    // stored as 21.
    state_.store(frame << 2 | kFrozen, std::memory_order_release);
}

VideoOutput::Picture VideoOutput::now() const
{
    std::uint64_t state = state_.load(std::memory_order_acquire);
    switch (state & 3) {
    case kFrozen:
        return {Signal::frozen, state >> 2};
    case kNone:
        return {Signal::none, 0};
    default:
        if (live_ != nullptr) {
            return live_->has_signal() ? Picture{Signal::live, live_->newest()} : Picture{Signal::none, 0};
        }
        return {Signal::live, timing_.frame_at(clock_.now())};
    }
}

void VideoOutput::render(const Picture& picture, CardPicture out) const
{
    if (picture.signal == Signal::none) {
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        return;
    }
    if (picture.signal == Signal::frozen) {
        std::lock_guard lock(frozen_mutex_);
        // Empty until a freeze happens while watched; until then the source draws the frame again.
        if (frozen_.size() == out.size()) {
            std::copy(frozen_.begin(), frozen_.end(), out.begin());
            return;
        }
    }
    source_.render(picture.frame, out);
}

}  // namespace machine
