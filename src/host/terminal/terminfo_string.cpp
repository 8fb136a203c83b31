#include "host/terminal/terminfo_string.hpp"

#include <cstdint>
#include <ncurses.h>
#include <term.h>

namespace host::terminal {

const char* terminfo_string(const char* name)
{
    const char* value = tigetstr(name);
    // tigetstr answers (char*)-1 for a name that is no string capability.
    if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) {
        return nullptr;
    }
    return value;
}

}  // namespace host::terminal
