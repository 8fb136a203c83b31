#include "card/card.hpp"

#include <array>

#include "machine/bus/card_registers.hpp"
#include "machine/stop.hpp"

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

// One row of the read-out: each pixel read before its strobe, then the line strobe.
// The pixel's three accesses are kept once, with the row's width as their count.
constexpr std::size_t kRowAccesses = 3 + 2;

void build_row(machine::PortSequence& row, const settings::RunState& state)
{
    row.start_pattern();
    row.in(state.data_port);
    row.out(state.cmde_port, reg::kPixelStrobe);
    row.out(state.cmde_port, reg::kIdle);
    row.repeat_pattern(frame::kFrameWidth);
    row.out(state.cmde_port, reg::kLineStrobe);
    row.out(state.cmde_port, reg::kIdle);
}

void read_half(machine::PortBus& bus, const machine::PortSequence& row, frame::Half half)
{
    for (int line = 0; line < frame::kHalfRows; ++line) {
        bus.run(row, half.data() + static_cast<std::size_t>(line) * frame::kFrameWidth);
    }
}

}  // namespace

bool wait_for_status(CardLink card, const settings::RunState& state)
{
    const machine::Clock::duration deadline = card.clock.now() + card.status_timeout;
    for (unsigned reads = 1;; ++reads) {
        if (card.bus.in(state.ctrl_port) == reg::kBlanking) {
            return true;
        }
        // A wait for a slow camera can be long: a stop does not wait for its end.
        if (reads % kReadsPerClockCheck == 0 && (card.clock.now() >= deadline || machine::stop_requested() != 0)) {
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

bool lecture_sram(CardLink card, const settings::RunState& state, frame::Half pimagelow, frame::Half pimagehi)
{
    card.bus.out(state.cmde_port, reg::kNormal);
    if (!freeze(card, state)) {
        return false;
    }
    card.bus.out(state.cmde_port, reg::kIdle);
    strobe(card.bus, state.cmde_port, reg::kLineStrobe);
    strobe(card.bus, state.cmde_port, reg::kStartStrobe);
    // On the stack: a read-out allocates nothing.
    std::array<machine::PortOp, kRowAccesses> storage;
    machine::PortSequence row(storage);
    build_row(row, state);
    read_half(card.bus, row, pimagehi);
    read_half(card.bus, row, pimagelow);
    card.bus.out(state.cmde_port, reg::kNormal);
    return true;
}

}  // namespace card
