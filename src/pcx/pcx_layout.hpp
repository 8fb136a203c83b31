// What surrounds the scan lines of every file we write: the constant 128-byte header, and
// the palette marker with a linear grey ramp after them (entry n is (n, n, n): a pixel
// byte is its own grey level).
#pragma once

#include <array>
#include <cstdint>

#include "frame/geometry.hpp"
#include "pcx/pcx_header.hpp"

namespace pcx {

inline constexpr std::uint8_t kPaletteMarker = pcx::header::kPaletteMarker;

// The header of a picture of `width` x `height` whose scan lines are `bytes_per_line` long.
constexpr std::array<std::uint8_t, pcx::header::kSize>
make_header(int width = frame::kFrameWidth, int height = frame::kFrameHeight, int bytes_per_line = frame::kFrameWidth)
{
    namespace field = pcx::header;
    std::array<std::uint8_t, field::kSize> h{};
    auto le16 = [&h](std::size_t at, int value) {
        h[at] = static_cast<std::uint8_t>(value & 0xFF);
        h[at + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    h[field::kManufacturer] = field::kZSoft;
    h[field::kVersion] = field::kVersion5;
    h[field::kEncoding] = field::kRunLength;
    h[field::kBitsPerPixel] = 8;
    le16(field::kXMin, 0);
    le16(field::kYMin, 0);
    le16(field::kXMax, width - 1);
    le16(field::kYMax, height - 1);
    le16(field::kHorizontalDpi, 72);
    le16(field::kVerticalDpi, 72);
    h[field::kPlanes] = 1;
    le16(field::kBytesPerLine, bytes_per_line);
    le16(field::kPaletteType, field::kGreyPalette);
    h[field::kReserved96] = 4;
    return h;
}

inline constexpr std::array<std::uint8_t, pcx::header::kSize> kHeader = make_header();

// The marker and the grey ramp, which never change.
constexpr std::array<std::uint8_t, 1 + pcx::header::kPaletteBytes> make_trailer()
{
    std::array<std::uint8_t, 1 + pcx::header::kPaletteBytes> t{};
    t[0] = kPaletteMarker;
    for (std::size_t n = 0; n < 256; ++n) {
        for (std::size_t component = 0; component < 3; ++component) {
            t[1 + 3 * n + component] = static_cast<std::uint8_t>(n);
        }
    }
    return t;
}

inline constexpr std::array<std::uint8_t, 1 + pcx::header::kPaletteBytes> kTrailer = make_trailer();

}  // namespace pcx
