// How a picture's pixels are laid out, and the shape an encoder is made for: its size and layout.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <numeric>

#include "frame/geometry.hpp"

namespace format {

// The card's frame is 8-bit grey, one byte a pixel, rows one after another.
enum class PixelLayout : std::uint8_t { grey8 };

// "8-bit grey", for messages.
const char* name_of(PixelLayout layout);

// A set of layouts: the ones a picture format's files can hold.
class Layouts {
public:
    constexpr Layouts(std::initializer_list<PixelLayout> layouts)
        : bits_(std::accumulate(layouts.begin(), layouts.end(), std::uint32_t{0},
                                [](std::uint32_t bits, PixelLayout layout) { return bits | bit(layout); }))
    {
    }
    constexpr bool holds(PixelLayout layout) const { return (bits_ & bit(layout)) != 0; }

private:
    static constexpr std::uint32_t bit(PixelLayout layout) { return 1U << static_cast<unsigned>(layout); }
    std::uint32_t bits_ = 0;
};

struct PictureShape {
    int width = 0;
    int height = 0;
    PixelLayout layout = PixelLayout::grey8;
};

inline constexpr PictureShape kCardFrame{frame::kFrameWidth, frame::kFrameHeight, PixelLayout::grey8};

}  // namespace format
