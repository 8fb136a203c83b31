// The main loop's commands, looked up by the exact key code.
#pragma once

#include "app/program.hpp"

namespace app {

using Command = void (*)(Program&);

// The command a key code names, or null for a key outside the table.
Command find_command(int key);

}  // namespace app
