// Start-up and the key loop that runs the commands until the operator quits.
#pragma once

#include "app/program.hpp"

namespace app {

// Card in normal mode, text mode, main screen.
void start_up(Program& p);
// Reads one key at a time and runs its command, while state.running holds.
void main_loop(Program& p);

}  // namespace app
