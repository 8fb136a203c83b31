// The main menu screen and the two prompts the saving commands share.
#pragma once

#include "console/console.hpp"
#include "settings/run_state.hpp"

namespace ui {

// Clears the screen and draws the main menu; the cursor is left after the command prompt.
void menu(console::Console& con, const settings::RunState& state);

// Asks for the three-letter file-name prefix and stores the word typed in state.prefix.
void nom_fichier(console::Console& con, settings::RunState& state);

// Redraws the main screen with the cancellation notice; pending line input is kept.
void annulee(console::Console& con, const settings::RunState& state);

}  // namespace ui
