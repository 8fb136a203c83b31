// Reads 8-bit PGM pictures, binary (P5) or plain (P2).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "format/grey_image.hpp"

namespace format {

// The error is a reason without the file's name.
ReadResult decode_pgm(std::span<const std::uint8_t> file);
ReadResult read_pgm_file(const std::string& path);

}  // namespace format
