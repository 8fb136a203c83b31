/*
 * Shows a frame as a grey preview. configdisplay has to run before display, which only writes
 * pixel values and relies on the loaded grey ramp to make them brightness.
 */
#include "preview/vga_preview.hpp"

namespace preview {
namespace {

void draw_half(std::uint8_t* framebuffer, frame::ConstHalf half, int top)
{
    std::size_t index = 0;
    for (int r = 1; r <= frame::kHalfRows / 2; ++r) {
        std::uint8_t* row = framebuffer + static_cast<std::size_t>(r + top - 1) * machine::Vga::kWidth;
        for (int c = 1; c <= frame::kFrameWidth / 2; ++c) {
            // Dividing by 4 brings 0-255 down to 0-63, the range of a 6-bit DAC component: a pixel
            // of 200 is drawn as 50.
            row[c + kLeft - 1] = static_cast<std::uint8_t>(half[index] / 4);
            index += 2;
        }
        index += frame::kFrameWidth;  // skip the odd row
    }
}

}  // namespace

void configdisplay(machine::Vga& vga, machine::PortBus& bus)
{
    // The mode comes first because the BIOS loads its own palette when setting it.
    vga.set_mode(machine::VideoMode::graphics13);
    for (int k = 0; k < 256; ++k) {
        bus.out(machine::Vga::kDacWriteIndex, static_cast<std::uint8_t>(k));
        for (int component = 0; component < 3; ++component) {
            bus.out(machine::Vga::kDacData, static_cast<std::uint8_t>(k));
        }
    }
}

void display(std::uint8_t* framebuffer, frame::ConstHalf pimagelow, frame::ConstHalf pimagehi)
{
    draw_half(framebuffer, pimagehi, kTopHi);
    draw_half(framebuffer, pimagelow, kTopLow);
}

}  // namespace preview
