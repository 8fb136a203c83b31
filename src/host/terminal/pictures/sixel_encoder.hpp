// The mode-13h picture as a sixel image, scaled by nearest neighbour to a size in pixels.
// At 320 x 200 it is the framebuffer pixel for pixel; only sixel's colour notation (whole
// percents) rounds each component, by at most 1.3 on 255.
#pragma once

#include <string>

#include "machine/vga/vga.hpp"

namespace host::terminal {

std::string encode_sixel(const machine::Vga& vga, int width, int height);

}  // namespace host::terminal
