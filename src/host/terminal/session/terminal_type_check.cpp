#include "host/terminal/session/terminal_type_check.hpp"

#include <cstdint>
#include <ncurses.h>
#include <string_view>
#include <term.h>

#include "host/terminal/terminfo_string.hpp"

namespace host::terminal {

bool terminal_type_drivable(const std::string& term, std::string& error)
{
    const char* cup = terminfo_string("cup");
    if (cup == nullptr) {
        error = "terminal type '" + term + "' cannot move the cursor";
        return false;
    }
    // A VT52 and its kind address the cursor with sequences of their own, and send keys
    // as "ESC A", which an ANSI terminal means as Alt-A.
    std::string_view sequence(cup);
    if (!sequence.starts_with("\033[") && !sequence.starts_with("\x9b")) {
        error = "terminal type '" + term + "' is not an ANSI terminal";
        return false;
    }
    return true;
}

}  // namespace host::terminal
