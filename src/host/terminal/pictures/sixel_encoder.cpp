#include "host/terminal/pictures/sixel_encoder.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <vector>

#include "host/terminal/pictures/picture_geometry.hpp"

namespace host::terminal {
namespace {

int percent(std::uint8_t component)
{
    return (machine::dac_to_8bit(component) * 100 + 127) / 255;
}

void put_number(std::string& out, int value)
{
    std::array<char, 12> digits{};
    auto* end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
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

// The first column from `from` on where the colour has a pixel; there is one by `last`.
int next_column_with_pixels(const std::uint8_t* line, int from)
{
    for (;; from += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, line + from, sizeof word);
        if (word != 0) {
            return from + std::countr_zero(word) / 8;  // little-endian: the lowest byte first
        }
    }
}

// One colour's sixels from its first to its last column, as runs, and the line cleared for
// the next band. Columns without its pixels, most of them in a noisy picture, are passed
// over eight at a time.
void put_line(std::string& out, std::uint8_t* line, int first, int last)
{
    for (int x = first; x <= last;) {
        const std::uint8_t sixel = line[x];
        int end = x + 1;
        if (sixel == 0) {
            end = next_column_with_pixels(line, end);
        } else {
            while (end <= last && line[end] == sixel) {
                ++end;
            }
        }
        put_run(out, static_cast<char>('?' + sixel), end - x);
        x = end;
    }
    std::memset(line + first, 0, static_cast<std::size_t>(last - first) + 1);
}

// The scaled picture as palette indices: what the DAC entry of each pixel is.
std::vector<std::uint8_t> scaled_indices(const machine::Vga& vga, int width, int height)
{
    std::vector<std::uint8_t> index(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::vector<int> source_column(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        source_column[static_cast<std::size_t>(x)] = x * machine::Vga::kWidth / width;
    }
    const auto& pixels = vga.pixels();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source_row =
            pixels.data() + static_cast<std::size_t>(y * machine::Vga::kHeight / height) * machine::Vga::kWidth;
        std::uint8_t* row = index.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            row[x] = source_row[source_column[static_cast<std::size_t>(x)]];
        }
    }
    return index;
}

}  // namespace

std::string encode_sixel(const machine::Vga& vga, int width, int height)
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
    // Eight bytes more, so that the last colour's line can be read a word at a time.
    std::vector<std::uint8_t> bits(256 * static_cast<std::size_t>(width) + 8);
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
            put_line(out, bits.data() + static_cast<std::size_t>(c) * width, first[c], last[c]);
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

}  // namespace host::terminal
