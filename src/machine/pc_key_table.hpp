// The PC keyboard's table: a key without a character, or Alt with a character, as the
// codes the BIOS gives a DOS getch, for every host presenter of the keyboard to use.
#pragma once

#include <vector>

namespace machine {

// The PC's keys without a character.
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
    shift_tab,  // Tab as it gives a scan code: with Shift (or Ctrl or Alt where they are told)
};

// The modifiers held with a key.
namespace key::modifier {
inline constexpr int shift = 1;
inline constexpr int alt = 2;
inline constexpr int ctrl = 4;
}  // namespace key::modifier

// 0 then the scan code; empty where the PC gives nothing for that combination.
std::vector<int> pc_codes(NamedKey named, int modifiers);

// What Alt with a character gives: 0 and the scan code for letters, digits, '-', '=',
// Backspace, Enter, Tab and Escape; empty for anything else.
std::vector<int> pc_alt_codes(int character);

}  // namespace machine
