// The PC keyboard table: a key with its modifiers as the codes the BIOS gives a DOS getch.
#pragma once

#include <vector>

namespace host::terminal {

// The keys without a character that a terminal reports by name.
enum class NamedKey {
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    up,
    down,
    left,
    right,
    home,
    end,
    page_up,
    page_down,
    insert,
    del,
    shift_tab,
};

// Modifier bits as xterm counts them: its parameter is 1 + these bits.
namespace modifier {
inline constexpr int shift = 1;
inline constexpr int alt = 2;
inline constexpr int ctrl = 4;
inline constexpr int meta = 8;  // taken as Alt: a PC has no Meta key
}  // namespace modifier

// 0 then the scan code; empty where the PC gives nothing for that combination.
std::vector<int> pc_codes(NamedKey key, int modifiers);

// What Alt with a character gives: 0 and the scan code for letters, digits, '-', '=',
// Backspace, Enter, Tab and Escape; empty for anything else.
std::vector<int> pc_alt_codes(int character);

// A character key as the PC gives it: Return and newline are Enter, DEL is Backspace.
int pc_character(int character);

}  // namespace host::terminal
