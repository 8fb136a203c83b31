// How long a read-out waits for a frame: --timeout as given, or what the camera's pace
// asks (two of its frame times, so that a frame just missed is waited for), never less
// than the card's own second.
#pragma once

#include <optional>

#include "machine/clock.hpp"
#include "machine/grabber/camera.hpp"

namespace app {

// `pace` is the camera's, null for a card fed by no camera.
machine::Clock::duration frame_wait(std::optional<double> timeout_seconds, const machine::CameraPace* pace);

}  // namespace app
