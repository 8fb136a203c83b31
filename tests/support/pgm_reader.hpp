// Reads 8-bit PGM pictures, binary (P5) or plain (P2), for the test tools: the program
// itself reads PGM through FFmpeg's libraries.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "frame/grey_image.hpp"

namespace test_support {

using frame::ReadResult;

// The error is a reason without the file's name.
ReadResult decode_pgm(std::span<const std::uint8_t> file);
ReadResult read_pgm_file(const std::string& path);

}  // namespace test_support
