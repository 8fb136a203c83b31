// The main loop's commands: the key that runs each, upper or lower case, and its line in --help.
#pragma once

#include <span>

namespace app {

struct Program;

using Command = void (*)(Program&);

struct CommandRow {
    char key;  // upper case; its lower case runs the command too
    Command run;
    const char* help;  // --help's line for the key, looked up there
};

// In --help's order.
std::span<const CommandRow> command_table();

// The command a key code names, or null for a key outside the table.
Command find_command(int key);

}  // namespace app
