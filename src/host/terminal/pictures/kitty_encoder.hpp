// The mode-13h picture in kitty's graphics protocol: its 320 x 200 RGB pixels through the
// DAC, zlib-compressed and in base64, placed over a number of cells that the terminal
// scales it to. One image id, so each picture replaces the last instead of piling up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/vga/vga.hpp"

namespace host::terminal {

class KittyEncoder {
public:
    std::string encode(const machine::Vga& vga, int columns, int rows);

    // Deletes the picture from the terminal.
    static std::string wipe();

private:
    std::vector<std::uint8_t> rgb_;
    std::vector<std::uint8_t> compressed_;
};

// Bytes as base64, appended to `out`.
void append_base64(const std::uint8_t* bytes, std::size_t size, std::string& out);

}  // namespace host::terminal
