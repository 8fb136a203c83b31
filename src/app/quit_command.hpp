// Q: asks whether to leave the program; only a lower-case "n" keeps it running.
#pragma once

#include "app/program.hpp"

namespace app {

void quit_command(Program& p);

}  // namespace app
