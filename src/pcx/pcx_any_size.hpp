// PCX files of 8-bit grey pictures of any size a PCX header can say (up to 65534 x 65536),
// for pictures that are not the card's frame: scan lines padded to an even length, as the
// format asks, each run-length encoded by encLine.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.hpp"

namespace pcx {

inline constexpr int kMaxPcxWidth = 65534;
inline constexpr int kMaxPcxHeight = 65536;

// Whether a PCX header can say that size; the reason when it cannot.
base::Result<void> pcx_holds_size(int width, int height);

class PcxAnySize {
public:
    // The file of a `width` x `height` picture, its rows given top to bottom in parts of
    // whole rows; valid until the next encode. Refused when the rows do not add up to it.
    base::Result<std::span<const std::uint8_t>> encode(int width, int height,
                                                       std::span<const std::span<const std::uint8_t>> rows);

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint8_t> line_;  // a row with its padding byte
};

}  // namespace pcx
