// A line as a terminal may be shown it: names in messages are the user's bytes, and a
// control character or a stray byte among them would move the cursor, retitle the window
// or worse. Escaped, each shows as \xHH.
#pragma once

#include <string>
#include <string_view>

namespace app {

// `text` with every C0 and C1 control character, DEL and byte that is no UTF-8
// character's written as \xHH (a C1 character: its bytes).
std::string terminal_safe(std::string_view text);

}  // namespace app
