#include "machine/terminal/sixel_encoder.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "machine/terminal/picture_geometry.hpp"

namespace machine::terminal {
namespace {

int percent(std::uint8_t component)
{
    return (dac_to_8bit(component) * 100 + 127) / 255;
}

void put_number(std::string& out, int value)
{
    std::array<char, 12> digits{};
    auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

// One run of the same sixel character, with sixel's repeat introducer when it pays.
void put_run(std::string& out, char sixel, int count)
{
    if (count > 3) {
        out += '!';
        put_number(out, count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

// The scaled picture as palette indices: what the DAC entry of each pixel is.
std::vector<std::uint8_t> scaled_indices(const Vga& vga, int width, int height)
{
    std::vector<std::uint8_t> index(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::vector<int> source_column(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        source_column[static_cast<std::size_t>(x)] = x * Vga::kWidth / width;
    }
    const auto& pixels = vga.pixels();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source_row =
            pixels.data() + static_cast<std::size_t>(y * Vga::kHeight / height) * Vga::kWidth;
        std::uint8_t* row = index.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            row[x] = source_row[source_column[static_cast<std::size_t>(x)]];
        }
    }
    return index;
}

}  // namespace

std::string encode_sixel(const Vga& vga, int width, int height)
{
    const std::vector<std::uint8_t> index = scaled_indices(vga, width, height);
    std::array<bool, 256> used{};
    for (std::uint8_t i : index) {
        used[i] = true;
    }

    // DCS with pixel aspect 1:1 and a background that is left alone, then the size.
    std::string out = "\033P0;1;0q\"1;1;";
    out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) / 2);
    put_number(out, width);
    out += ';';
    put_number(out, height);
    const auto& dac = vga.dac();
    for (int c = 0; c < 256; ++c) {
        if (used[c]) {
            out += '#';
            put_number(out, c);
            out += ";2;";
            put_number(out, percent(dac[c][0]));
            out += ';';
            put_number(out, percent(dac[c][1]));
            out += ';';
            put_number(out, percent(dac[c][2]));
        }
    }
    // One pass over each band sets, for every colour, the sixel bits of every column and
    // the first and last column where the colour is. Each colour's line is then scanned
    // only between those: before the first and after the last its sixels are empty, which
    // is one run of '?' each side.
    std::vector<std::uint8_t> bits(256 * static_cast<std::size_t>(width));
    std::array<int, 256> first{};
    std::array<int, 256> last{};
    first.fill(width);
    last.fill(-1);
    for (int band = 0; band < height; band += 6) {
        for (int y = band; y < band + 6 && y < height; ++y) {
            const std::uint8_t* row = index.data() + static_cast<std::size_t>(y) * width;
            const auto bit = static_cast<std::uint8_t>(1 << (y - band));
            for (int x = 0; x < width; ++x) {
                const std::uint8_t c = row[x];
                bits[static_cast<std::size_t>(c) * width + x] |= bit;
                first[c] = std::min(first[c], x);
                last[c] = std::max(last[c], x);
            }
        }
        bool first_colour = true;
        for (int c = 0; c < 256; ++c) {
            if (last[c] < 0) {
                continue;
            }
            if (!first_colour) {
                out += '$';  // back to the start of the band for the next colour
            }
            first_colour = false;
            out += '#';
            put_number(out, c);
            if (first[c] > 0) {
                put_run(out, '?', first[c]);
            }
            std::uint8_t* colour_bits = bits.data() + static_cast<std::size_t>(c) * width;
            char run_char = 0;
            int run = 0;
            for (int x = first[c]; x <= last[c]; ++x) {
                const char sixel = static_cast<char>('?' + colour_bits[x]);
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
            if (last[c] < width - 1) {
                put_run(out, '?', width - 1 - last[c]);
            }
            first[c] = width;
            last[c] = -1;
        }
        out += '-';
    }
    out += "\033\\";
    return out;
}

}  // namespace machine::terminal
