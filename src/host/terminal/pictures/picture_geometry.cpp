#include "host/terminal/pictures/picture_geometry.hpp"

#include <algorithm>
#include <array>

namespace host::terminal {

Placement place_picture(int columns, int rows)
{
    // w cells by h cells has the shape w : 2h, so 4:3 needs h = 3w / 8.
    int width = std::max(1, std::min(columns, rows * 8 / 3));
    int height = std::max(1, width * 3 / 8);
    return {1 + (columns - width) / 2, 1 + (rows - height) / 2, width, height};
}

void picture_rgb(const machine::Vga& vga, std::vector<std::uint8_t>& rgb)
{
    const auto& pixels = vga.pixels();
    const auto& dac = vga.dac();
    // Each of the 256 colours once, then one copy per pixel.
    std::array<std::array<std::uint8_t, 3>, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = {machine::dac_to_8bit(dac[i][0]), machine::dac_to_8bit(dac[i][1]),
                      machine::dac_to_8bit(dac[i][2])};
    }
    rgb.resize(pixels.size() * 3);
    std::uint8_t* out = rgb.data();
    for (std::uint8_t pixel : pixels) {
        const auto& colour = colours[pixel];
        out[0] = colour[0];
        out[1] = colour[1];
        out[2] = colour[2];
        out += 3;
    }
}

}  // namespace host::terminal
