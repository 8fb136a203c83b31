// The two halves of a 512 x 256 frame: imagehi holds rows 0-127, imagelow rows 128-255.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "frame/geometry.hpp"

namespace frame {

using Half = std::span<std::uint8_t, kHalfBytes>;
using ConstHalf = std::span<const std::uint8_t, kHalfBytes>;

struct Frame {
    std::vector<std::uint8_t> imagehi = std::vector<std::uint8_t>(kHalfBytes);
    std::vector<std::uint8_t> imagelow = std::vector<std::uint8_t>(kHalfBytes);

    Half hi() { return Half(imagehi.data(), kHalfBytes); }
    Half low() { return Half(imagelow.data(), kHalfBytes); }
    ConstHalf hi() const { return ConstHalf(imagehi.data(), kHalfBytes); }
    ConstHalf low() const { return ConstHalf(imagelow.data(), kHalfBytes); }
};

}  // namespace frame
