// The sixel encoder as it was first written, scanning every column for every colour of a
// band: the oracle that the faster encoder's bytes are compared with.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "host/terminal/pictures/picture_geometry.hpp"
#include "machine/vga/vga.hpp"

namespace sixel_oracle {

using machine::dac_to_8bit;
using machine::Vga;

inline int percent(std::uint8_t component)
{
    return (dac_to_8bit(component) * 100 + 127) / 255;
}

// One run of the same sixel character, with sixel's repeat introducer when it pays.
inline void put_run(std::string& out, char sixel, int count)
{
    if (count > 3) {
        out += '!';
        out += std::to_string(count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

inline std::string reference_sixel(const Vga& vga, int width, int height)
{
    // The scaled picture as palette indices: what the DAC entry of each pixel is.
    std::vector<std::uint8_t> index(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const auto& pixels = vga.pixels();
    for (int y = 0; y < height; ++y) {
        const std::size_t source_row = static_cast<std::size_t>(y * Vga::kHeight / height) * Vga::kWidth;
        for (int x = 0; x < width; ++x) {
            index[static_cast<std::size_t>(y) * width + x] =
                pixels[source_row + static_cast<std::size_t>(x * Vga::kWidth / width)];
        }
    }
    std::array<bool, 256> used{};
    for (std::uint8_t i : index) {
        used[i] = true;
    }

    // DCS with pixel aspect 1:1 and a background that is left alone, then the size.
    std::string out = "\033P0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
    const auto& dac = vga.dac();
    for (int c = 0; c < 256; ++c) {
        if (used[c]) {
            out += "#" + std::to_string(c) + ";2;" + std::to_string(percent(dac[c][0])) + ";" +
                   std::to_string(percent(dac[c][1])) + ";" + std::to_string(percent(dac[c][2]));
        }
    }
    // One pass over each band sets, for every colour, the sixel bits of every column.
    std::vector<std::uint8_t> bits(256 * static_cast<std::size_t>(width));
    for (int band = 0; band < height; band += 6) {
        std::array<bool, 256> in_band{};
        for (int y = band; y < band + 6 && y < height; ++y) {
            const std::uint8_t* row = index.data() + static_cast<std::size_t>(y) * width;
            const auto bit = static_cast<std::uint8_t>(1 << (y - band));
            for (int x = 0; x < width; ++x) {
                in_band[row[x]] = true;
                bits[static_cast<std::size_t>(row[x]) * width + x] |= bit;
            }
        }
        bool first = true;
        for (int c = 0; c < 256; ++c) {
            if (!in_band[c]) {
                continue;
            }
            if (!first) {
                out += '$';  // back to the start of the band for the next colour
            }
            first = false;
            out += "#" + std::to_string(c);
            std::uint8_t* colour_bits = bits.data() + static_cast<std::size_t>(c) * width;
            char run_char = 0;
            int run = 0;
            for (int x = 0; x < width; ++x) {
                char sixel = static_cast<char>('?' + colour_bits[x]);
                colour_bits[x] = 0;  // ready for the next band
                if (sixel == run_char) {
                    ++run;
                    continue;
                }
                if (run > 0) {
                    put_run(out, run_char, run);
                }
                run_char = sixel;
                run = 1;
            }
            put_run(out, run_char, run);
        }
        out += '-';
    }
    out += "\033\\";
    return out;
}

}  // namespace sixel_oracle
