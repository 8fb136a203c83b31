// Driving the frame-grabber card through its three ports: normal mode, freeze, and the
// read-out of a new frame into the two halves.
#pragma once

#include <chrono>

#include "frame/frame.hpp"
#include "machine/bus/port_bus.hpp"
#include "machine/clock.hpp"
#include "settings/run_state.hpp"

namespace card {

// How long the status port may go without reading 0 before the card is taken for absent,
// unless the machine says otherwise: a card fed by a slow camera waits as long as a frame
// of the camera takes.
inline constexpr std::chrono::seconds kStatusTimeout{1};

struct CardLink {
    machine::PortBus& bus;
    const machine::Clock& clock;
    machine::Clock::duration status_timeout = kStatusTimeout;
};

// Waits for the status port to read 0 (vertical blanking); false when it has not within
// the link's status_timeout, or when a stop signal came meanwhile (its caller hears of
// that through machine::stop_requested).
bool wait_for_status(CardLink card, const settings::RunState& state);

// Waits for the status, then freezes the picture; false, with nothing written, when the
// card does not answer.
bool freeze(CardLink card, const settings::RunState& state);

// Back to the live picture; no wait.
void release(CardLink card, const settings::RunState& state);

// Captures a new frame and reads it out: rows 0-127 into pimagehi, 128-255 into
// pimagelow, and the card back in normal mode. False when the card does not answer; the
// halves are then untouched and the card is left in normal mode.
bool lecture_sram(CardLink card, const settings::RunState& state, frame::Half pimagelow, frame::Half pimagehi);

}  // namespace card
