// The video timing the simulated card follows: frames of a fixed period, each starting
// with its vertical blanking interval, or no timing at all.
#pragma once

#include <chrono>
#include <cstdint>

namespace machine {

struct VideoTiming {
    std::chrono::nanoseconds period{0};    // 0: instant, the card is always ready
    std::chrono::nanoseconds blanking{0};  // at the start of every period

    static constexpr VideoTiming pal() { return {std::chrono::milliseconds(40), std::chrono::microseconds(1600)}; }
    // 30000/1001 frames per second, with the same share of blanking.
    static constexpr VideoTiming ntsc()
    {
        return {std::chrono::nanoseconds(33'366'667), std::chrono::nanoseconds(1'334'667)};
    }
    static constexpr VideoTiming instant() { return {}; }

    bool is_instant() const { return period.count() == 0; }
    bool in_blanking(std::chrono::nanoseconds now) const { return is_instant() || now % period < blanking; }
    // The number of the frame being scanned at `now`; the one before it is complete.
    std::uint64_t frame_at(std::chrono::nanoseconds now) const
    {
        return is_instant() ? 0 : static_cast<std::uint64_t>(now / period);
    }
};

}  // namespace machine
