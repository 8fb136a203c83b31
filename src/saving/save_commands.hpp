// U saves the frame last read; A acquires a series of frames from the card and saves
// each of them.
#pragma once

#include "card/card.hpp"
#include "console/console.hpp"
#include "format/picture_format.hpp"
#include "frame/frame.hpp"
#include "machine/files/dos_paths.hpp"
#include "machine/grabber/frame_queue.hpp"
#include "machine/grabber/native_frames.hpp"
#include "machine/work_report.hpp"
#include "settings/run_state.hpp"

namespace saving {

struct SaveContext {
    console::Console& con;
    settings::RunState& state;
    frame::Frame& frame;
    const machine::DriveMap& drives;
    machine::WorkReport& report = machine::no_work_report();
    format::PictureFormat format = format::PictureFormat::pcx;  // what U and A save in
    // Set: U and A save each frame as its source delivered it, where it has such a picture.
    const machine::NativeFrames* native = nullptr;
    machine::FrameQueueing* camera = nullptr;  // the card's camera, whose every frame A takes
};

void save_one_command(SaveContext c);
void acquire_series_command(SaveContext c, card::CardLink card);

}  // namespace saving
