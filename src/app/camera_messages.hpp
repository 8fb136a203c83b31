// What the headless capture says of a camera that sent no frame in time: the camera by
// its name, and what it was doing (lost and being opened again, waiting for its trigger).
#pragma once

#include <optional>
#include <string>

#include "machine/clock.hpp"
#include "machine/grabber/live_source.hpp"

namespace app {

// "camera Aravis-Fake-GV01", "camera /dev/video0", "stream from camera.lab:554".
std::string camera_name(const machine::CameraIdentity& identity);

// "camera Aravis-Fake-GV01 sent no frame in 2.0 s", and why where it can be told.
// `trigger` is --trigger as given.
std::string no_frame_text(const machine::LiveSource::Status& status, machine::Clock::duration waited,
                          const std::optional<std::string>& trigger);

}  // namespace app
