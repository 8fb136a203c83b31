#include "machine/vga/vga.hpp"

namespace machine {

void Vga::set_mode(VideoMode mode)
{
    mode_ = mode;
    if (mode == VideoMode::text3) {
        text_.clear();
        text_.set_cursor(0, 0);
    } else {
        framebuffer_.fill(0);
    }
}

void Vga::attach(PortBus& bus)
{
    bus.claim(kDacWriteIndex, 2, *this);
}

std::uint8_t Vga::in(std::uint16_t port)
{
    return port == kDacWriteIndex ? write_index_ : kEmptyBusByte;
}

void Vga::out(std::uint16_t port, std::uint8_t value)
{
    if (port == kDacWriteIndex) {
        write_index_ = value;
        component_ = 0;
        return;
    }
    // The DAC latches 6 bits per component and moves to the next entry after blue.
    dac_[write_index_][component_] = value & 0x3F;
    if (++component_ == 3) {
        component_ = 0;
        ++write_index_;
    }
}

}  // namespace machine
