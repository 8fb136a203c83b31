// A picture of grey levels 0-255, row-major, as the picture readers return it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace frame {

struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height

    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A picture, or why there is none.
struct ReadResult {
    std::optional<GreyImage> image;
    std::string error;  // empty when image holds a value
};

// Picture files are small; anything past this is refused rather than allocated.
inline constexpr std::size_t kMaxPixels = std::size_t{1} << 26;

}  // namespace frame
