/*
 * Loads a file whole: its size is found by seeking to the end and checked against a limit before
 * the buffer is sized and filled in one read.
 */
#include "pcx/read_file.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "frame/grey_image.hpp"

namespace pcx {

bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // The sign is tested before the cast, which would turn tellg's failure value of -1 into a huge
    // number.
    if (size < 0 || static_cast<std::size_t>(size) > 4 * frame::kMaxPixels) {
        error = path + ": too large for a picture";
        return false;
    }
    in.seekg(0);
    bytes.resize(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        error = path + ": read error";
        return false;
    }
    return true;
}

}  // namespace pcx
