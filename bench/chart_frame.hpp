// Frame `n` of the simulated card's test chart as a read-out leaves it: large flat areas and
// sharp edges, like a real scene.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "frame/frame.hpp"
#include "machine/grabber/video_source.hpp"

namespace bench {

inline frame::Frame chart_frame(std::uint64_t n = 0)
{
    std::vector<std::uint8_t> picture(2 * frame::kHalfBytes);
    machine::TestChart().render(n, machine::CardPicture(picture.data(), picture.size()));
    frame::Frame frame;
    std::copy_n(picture.begin(), frame::kHalfBytes, frame.imagehi.begin());
    std::copy_n(picture.begin() + frame::kHalfBytes, frame::kHalfBytes, frame.imagelow.begin());
    return frame;
}

}  // namespace bench
