// M shows one new frame until a key is pressed; B shows new frames until a key is waiting.
#pragma once

#include "card/card.hpp"
#include "console/console.hpp"
#include "frame/frame.hpp"
#include "machine/vga/vga.hpp"
#include "machine/work_report.hpp"
#include "settings/run_state.hpp"

namespace preview {

struct PreviewContext {
    console::Console& con;
    settings::RunState& state;
    frame::Frame& frame;
    machine::Vga& vga;
    card::CardLink card;
    machine::WorkReport& report = machine::no_work_report();
};

void single_frame_command(PreviewContext c);
// Returns the number of frames shown, which nb_bcle holds up to 32,767.
long continuous_command(PreviewContext c);

}  // namespace preview
