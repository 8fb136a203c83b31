// Where the mode-13h picture goes on the terminal, and its colours through the DAC.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/vga/vga.hpp"

namespace host::terminal {

// In cells, from 1.
struct Placement {
    int column;
    int row;
    int columns;
    int rows;
};

// As large as the terminal allows with mode 13h's 4:3 shape, centred. A cell is taken to
// be twice as tall as it is wide.
Placement place_picture(int columns, int rows);

// The picture as the monitor shows it: 320 x 200 RGB triplets through the DAC.
void picture_rgb(const machine::Vga& vga, std::vector<std::uint8_t>& rgb);

}  // namespace host::terminal
