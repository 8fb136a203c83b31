// The card's frame: 512 x 256 grey pixels, one byte each, read out as two halves of 128 rows.
#pragma once

#include <cstddef>

namespace frame {

inline constexpr int kFrameWidth = 512;
inline constexpr int kFrameHeight = 256;
inline constexpr int kHalfRows = kFrameHeight / 2;
inline constexpr std::size_t kFrameBytes = static_cast<std::size_t>(kFrameWidth) * kFrameHeight;
inline constexpr std::size_t kHalfBytes = static_cast<std::size_t>(kFrameWidth) * kHalfRows;

}  // namespace frame
