// Reads a whole picture file into memory, refusing files too large to be a picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pcx {

// False with `error` ("PATH: reason") when the file cannot be read.
bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace pcx
