// A string capability of the current terminal's terminfo entry, or nullptr when it has none.
#pragma once

namespace host::terminal {

// Needs the terminfo entry set up (setupterm or ncurses' own start).
const char* terminfo_string(const char* name);

}  // namespace host::terminal
