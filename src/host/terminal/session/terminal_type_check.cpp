#include "host/terminal/session/terminal_type_check.hpp"

#include <cstdint>
#include <ncurses.h>
#include <string_view>
#include <term.h>

#include "host/terminal/terminfo_string.hpp"
#include "text/format.hpp"
#include "text/translate.hpp"

namespace host::terminal {

bool terminal_type_drivable(const std::string& term, std::string& error)
{
    const char* cup = terminfo_string("cup");
    if (cup == nullptr) {
        error = text::format(text::tr("terminal type '%s' cannot move the cursor"), {term});
        return false;
    }
    // A VT52 and its kind address the cursor with sequences of their own, and send keys
    // as "ESC A", which an ANSI terminal means as Alt-A.
    std::string_view sequence(cup);
    if (!sequence.starts_with("\033[") && !sequence.starts_with("\x9b")) {
        error = text::format(text::tr("terminal type '%s' is not an ANSI terminal"), {term});
        return false;
    }
    return true;
}

}  // namespace host::terminal
