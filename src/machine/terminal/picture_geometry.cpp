#include "machine/terminal/picture_geometry.hpp"

#include <algorithm>

namespace machine::terminal {

Placement place_picture(int columns, int rows)
{
    // w cells by h cells has the shape w : 2h, so 4:3 needs h = 3w / 8.
    int width = std::max(1, std::min(columns, rows * 8 / 3));
    int height = std::max(1, width * 3 / 8);
    return {1 + (columns - width) / 2, 1 + (rows - height) / 2, width, height};
}

void picture_rgb(const Vga& vga, std::vector<std::uint8_t>& rgb)
{
    const auto& pixels = vga.pixels();
    const auto& dac = vga.dac();
    rgb.resize(pixels.size() * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const Vga::DacEntry& entry = dac[pixels[i]];
        rgb[i * 3] = dac_to_8bit(entry[0]);
        rgb[i * 3 + 1] = dac_to_8bit(entry[1]);
        rgb[i * 3 + 2] = dac_to_8bit(entry[2]);
    }
}

}  // namespace machine::terminal
