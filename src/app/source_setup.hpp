// The simulated card's live signal as --source names it: a camera, a network stream, or
// what the machine itself opens (the chart, files, folders).
#pragma once

#include <memory>
#include <string>

#include "machine/clock.hpp"
#include "machine/grabber/video_source.hpp"
#include "machine/grabber/video_timing.hpp"

namespace app {

// Null with a one-line `error` when the source cannot be used.
std::unique_ptr<machine::VideoSource> open_source(const std::string& source, machine::VideoTiming timing,
                                                  const machine::Clock& clock, std::string& error);

}  // namespace app
