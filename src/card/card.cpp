#include "card/card.hpp"

#include "machine/card_registers.hpp"

namespace card {
namespace {

namespace reg = machine::card_registers;

// The clock is looked at every so many status reads, to keep the wait itself tight.
constexpr unsigned kReadsPerClockCheck = 64;

void strobe(machine::PortBus& bus, std::uint16_t cmde_port, std::uint8_t value)
{
    bus.out(cmde_port, value);
    bus.out(cmde_port, reg::kIdle);
}

void read_half(machine::PortBus& bus, const settings::RunState& state, settings::Half half)
{
    const std::uint16_t data_port = state.data_port;
    const std::uint16_t cmde_port = state.cmde_port;
    std::size_t index = 0;
    for (int line = 1; line <= settings::kHalfRows; ++line) {
        for (int pixel = 1; pixel <= settings::kFrameWidth; ++pixel) {
            half[index++] = bus.in(data_port);
            strobe(bus, cmde_port, reg::kPixelStrobe);
        }
        strobe(bus, cmde_port, reg::kLineStrobe);
    }
}

}  // namespace

bool wait_for_status(CardLink card, const settings::RunState& state)
{
    const machine::Clock::duration deadline = card.clock.now() + kStatusTimeout;
    for (unsigned reads = 1;; ++reads) {
        if (card.bus.in(state.ctrl_port) == 0) {
            return true;
        }
        if (reads % kReadsPerClockCheck == 0 && card.clock.now() >= deadline) {
            return false;
        }
    }
}

bool freeze(CardLink card, const settings::RunState& state)
{
    if (!wait_for_status(card, state)) {
        return false;
    }
    card.bus.out(state.cmde_port, reg::kFreeze);
    return true;
}

void release(CardLink card, const settings::RunState& state)
{
    card.bus.out(state.cmde_port, reg::kNormal);
}

bool lecture_sram(CardLink card, const settings::RunState& state, settings::Half pimagelow, settings::Half pimagehi)
{
    card.bus.out(state.cmde_port, reg::kNormal);
    if (!freeze(card, state)) {
        return false;
    }
    card.bus.out(state.cmde_port, reg::kIdle);
    strobe(card.bus, state.cmde_port, reg::kLineStrobe);
    strobe(card.bus, state.cmde_port, reg::kStartStrobe);
    read_half(card.bus, state, pimagehi);
    read_half(card.bus, state, pimagelow);
    card.bus.out(state.cmde_port, reg::kNormal);
    return true;
}

}  // namespace card
