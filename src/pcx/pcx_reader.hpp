// Reads 8-bit, one-plane, run-length PCX files with a 256-entry palette: strict about what
// makes a file damaged, tolerant of what other writers do differently.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "frame/grey_image.hpp"
#include "pcx/pcx_header.hpp"

namespace pcx {

enum class PcxError {
    none,
    too_short,
    not_pcx,
    unsupported_version,
    unsupported_encoding,
    not_8_bits,
    not_one_plane,
    bad_dimensions,
    bad_bytes_per_line,
    bad_palette_type,
    truncated_image,
    run_crosses_line,
    no_palette_marker,
    truncated_palette,
    trailing_data,
};

struct PcxDecoded {
    PcxError error = PcxError::none;
    frame::GreyImage image;             // pixels mapped to grey through the palette
    std::vector<std::uint8_t> indices;  // the pixel bytes as stored
    std::array<std::uint8_t, header::kPaletteBytes> palette{};
};

PcxDecoded decode_pcx(std::span<const std::uint8_t> file);
std::string describe(PcxError error);

// Reads and decodes a file; the error names the file and the fault.
frame::ReadResult read_pcx_file(const std::string& path);

}  // namespace pcx
