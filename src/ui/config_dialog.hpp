// The configuration dialog: the card's base address and the save directory, edited live
// and then kept (S) or undone (R).
#pragma once

#include "console/console.hpp"
#include "settings/run_state.hpp"

namespace ui {

// Clears the screen and draws the configuration screen.
void menu_config(console::Console& con, const settings::RunState& state);

// Runs the dialog until R or S is confirmed.
void config(console::Console& con, settings::RunState& state);

// Command C: the dialog, then the main screen with its closing message.
void config_command(console::Console& con, settings::RunState& state);

}  // namespace ui
