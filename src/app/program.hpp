// Everything a command of the main loop works with, owned by main and lent to the commands.
#pragma once

#include <functional>

#include "card/card.hpp"
#include "console/console.hpp"
#include "format/picture_format.hpp"
#include "frame/frame.hpp"
#include "machine/bus/port_bus.hpp"
#include "machine/clock.hpp"
#include "machine/files/dos_paths.hpp"
#include "machine/grabber/frame_queue.hpp"
#include "machine/grabber/native_frames.hpp"
#include "machine/vga/vga.hpp"
#include "machine/work_report.hpp"
#include "settings/run_state.hpp"

namespace app {

struct Program {
    console::Console& con;
    settings::RunState& state;
    frame::Frame& frame;
    machine::PortBus& bus;
    machine::Vga& vga;
    const machine::Clock& clock;
    const machine::DriveMap& drives;
    machine::WorkReport& report = machine::no_work_report();
    format::PictureFormat format = format::PictureFormat::pcx;   // what U and A save in
    machine::Clock::duration frame_wait = card::kStatusTimeout;  // how long a read-out waits for a frame
    // Set (--pixels=source): U and A save the source's own pictures of the frames.
    const machine::NativeFrames* native = nullptr;
    machine::FrameQueueing* camera = nullptr;  // the simulated card's camera, when it has one
    // G acts on the card's control monitor: a host that shows it in a window brings it back.
    std::function<void()> monitor_asked = [] {};
};

}  // namespace app
