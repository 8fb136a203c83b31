// Whether the terminal's description lets us draw: the screen needs cursor addressing, and
// the pictures and keys speak ANSI (ECMA-48) sequences.
#pragma once

#include <string>

namespace host::terminal {

// Needs the description of `term` loaded (setupterm). False with a one-line reason.
bool terminal_type_drivable(const std::string& term, std::string& error);

}  // namespace host::terminal
