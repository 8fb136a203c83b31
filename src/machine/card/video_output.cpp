/*
 * Decides which picture the output shows at a moment, whether frozen, live by the clock or none,
 * and draws it.
 */
#include "machine/card/video_output.hpp"

#include <algorithm>

namespace machine {

VideoOutput::Picture VideoOutput::now() const
{
    // The signal sits in the low two bits and the frame above them, so one load gives a matching
    // pair.
    std::uint64_t state = state_.load(std::memory_order_relaxed);
    switch (state & 3) {
    case kFrozen:
        return {Signal::frozen, state >> 2};
    case kNone:
        return {Signal::none, 0};
    default:
        return {Signal::live, timing_.frame_at(clock_.now())};
    }
}

void VideoOutput::render(const Picture& picture, CardPicture out) const
{
    if (picture.signal == Signal::none) {
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        return;
    }
    source_.render(picture.frame, out);
}

}  // namespace machine
