// What surrounds the scan lines of every file we write: the constant 128-byte header, and
// the palette marker with a linear grey ramp after them (entry n is (n, n, n): a pixel
// byte is its own grey level).
#pragma once

#include <array>
#include <cstdint>

namespace pcx {

inline constexpr int kWidth = 512;
inline constexpr int kHeight = 256;
inline constexpr std::uint8_t kPaletteMarker = 0x0C;

constexpr std::array<std::uint8_t, 128> make_header()
{
    std::array<std::uint8_t, 128> h{};
    auto le16 = [&h](int at, int value) {
        h[at] = static_cast<std::uint8_t>(value & 0xFF);
        h[at + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    h[0] = 10;  // ZSoft
    h[1] = 5;   // version 5: 256-entry palette at the end
    h[2] = 1;   // run-length encoded
    h[3] = 8;   // bits per pixel per plane
    le16(4, 0);
    le16(6, 0);
    le16(8, kWidth - 1);
    le16(10, kHeight - 1);
    le16(12, 72);  // resolution, dots per inch
    le16(14, 72);
    h[65] = 1;         // planes
    le16(66, kWidth);  // bytes per line
    le16(68, 2);       // palette interpretation: greyscale
    h[96] = 4;
    return h;
}

inline constexpr std::array<std::uint8_t, 128> kHeader = make_header();

}  // namespace pcx
