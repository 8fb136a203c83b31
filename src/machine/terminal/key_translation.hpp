// Turns what ncurses reads into the codes a PC keyboard gives.
#pragma once

#include <vector>

namespace machine::terminal {

// `status` is what get_wch returned (OK or KEY_CODE_YES) and `value` the character or key
// it delivered. Returns the PC codes in order: one for a character, 0 and the scan code
// for a cursor or function key, none for a key the PC keyboard does not have.
std::vector<int> pc_codes(int status, unsigned value);

}  // namespace machine::terminal
