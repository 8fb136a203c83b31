// The preview on the VGA adapter: mode 13h with a 64-level grey ramp, and the two frame
// halves drawn at half size in the middle of the screen.
#pragma once

#include "frame/frame.hpp"
#include "machine/bus/port_bus.hpp"
#include "machine/vga/vga.hpp"

namespace preview {

// The preview area: 256 x 128 pixels from column 36 and row 41 of the 320 x 200 screen.
inline constexpr int kLeft = 36;
inline constexpr int kTopHi = 41;
inline constexpr int kTopLow = 105;

// Enters mode 13h through the BIOS and loads DAC entry k with (k, k, k) for every k.
void configdisplay(machine::Vga& vga, machine::PortBus& bus);

// Every second pixel of every second row of each half, divided by 4, straight into the
// framebuffer; imagehi above imagelow.
void display(std::uint8_t* framebuffer, frame::ConstHalf pimagelow, frame::ConstHalf pimagehi);

}  // namespace preview
