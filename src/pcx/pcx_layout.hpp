// What surrounds the scan lines of every file we write: the constant 128-byte header, and
// the palette marker with a linear grey ramp after them (entry n is (n, n, n): a pixel
// byte is its own grey level).
#pragma once

#include <array>
#include <cstdint>

#include "format/pcx_header.hpp"
#include "machine/frame_geometry.hpp"

namespace pcx {

inline constexpr std::uint8_t kPaletteMarker = format::pcx_header::kPaletteMarker;

constexpr std::array<std::uint8_t, format::pcx_header::kSize> make_header()
{
    namespace field = format::pcx_header;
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
    le16(field::kXMax, machine::kFrameWidth - 1);
    le16(field::kYMax, machine::kFrameHeight - 1);
    le16(field::kHorizontalDpi, 72);
    le16(field::kVerticalDpi, 72);
    h[field::kPlanes] = 1;
    le16(field::kBytesPerLine, machine::kFrameWidth);
    le16(field::kPaletteType, field::kGreyPalette);
    h[field::kReserved96] = 4;
    return h;
}

inline constexpr std::array<std::uint8_t, format::pcx_header::kSize> kHeader = make_header();

}  // namespace pcx
