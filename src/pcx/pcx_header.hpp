// The PCX file's 128-byte header, field by field, and what follows the scan lines: the one
// layout that our writer fills and our reader checks. 16-bit fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pcx::header {

inline constexpr std::size_t kSize = 128;

// Byte offsets of the fields.
inline constexpr std::size_t kManufacturer = 0;  // kZSoft
inline constexpr std::size_t kVersion = 1;       // kVersion5
inline constexpr std::size_t kEncoding = 2;      // kRunLength
inline constexpr std::size_t kBitsPerPixel = 3;  // per plane
inline constexpr std::size_t kXMin = 4;
inline constexpr std::size_t kYMin = 6;
inline constexpr std::size_t kXMax = 8;  // inclusive
inline constexpr std::size_t kYMax = 10;
inline constexpr std::size_t kHorizontalDpi = 12;
inline constexpr std::size_t kVerticalDpi = 14;
inline constexpr std::size_t kPlanes = 65;
inline constexpr std::size_t kBytesPerLine = 66;
inline constexpr std::size_t kPaletteType = 68;  // 1 colour, 2 grey
inline constexpr std::size_t kReserved96 = 96;   // left 0 by the format, 4 in every file we write

// Field values.
inline constexpr std::uint8_t kZSoft = 10;
inline constexpr std::uint8_t kVersion5 = 5;  // the one version with a 256-entry palette at the end
inline constexpr std::uint8_t kRunLength = 1;
inline constexpr std::uint16_t kGreyPalette = 2;

// After the scan lines: the marker, then 256 entries of R, G, B.
inline constexpr std::uint8_t kPaletteMarker = 0x0C;
inline constexpr std::size_t kPaletteBytes = 768;

// A data byte with its two high bits set is a run: its low six bits count the next byte.
inline constexpr std::uint8_t kRunFlag = 0xC0;
inline constexpr std::uint8_t kRunCount = 0x3F;

}  // namespace pcx::header
