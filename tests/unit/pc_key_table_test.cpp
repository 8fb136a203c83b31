// The PC keyboard's table: the BIOS's codes for function keys with each modifier and for
// Alt with the letters, which the terminal's keys and the window's both reach.
#include <gtest/gtest.h>
#include <vector>

#include "machine/pc_key_table.hpp"

namespace {

using Codes = std::vector<int>;

TEST(PcKeyTable, EveryFunctionKeyWithEachModifier)
{
    using machine::pc_codes;
    namespace modifier = machine::key::modifier;
    // The BIOS numbers F1-F10 as 59-68, then Shift 84-93, Ctrl 94-103, Alt 104-113; F11
    // and F12 came later: 133/134, Shift 135/136, Ctrl 137/138, Alt 139/140.
    for (int n = 0; n < 12; ++n) {
        auto key = static_cast<machine::NamedKey>(n);
        int plain = n < 10 ? 59 + n : 133 + (n - 10);
        int shift = n < 10 ? 84 + n : 135 + (n - 10);
        int ctrl = n < 10 ? 94 + n : 137 + (n - 10);
        int alt = n < 10 ? 104 + n : 139 + (n - 10);
        EXPECT_EQ(pc_codes(key, 0), (Codes{0, plain})) << "F" << n + 1;
        EXPECT_EQ(pc_codes(key, modifier::shift), (Codes{0, shift})) << "Shift-F" << n + 1;
        EXPECT_EQ(pc_codes(key, modifier::ctrl), (Codes{0, ctrl})) << "Ctrl-F" << n + 1;
        EXPECT_EQ(pc_codes(key, modifier::alt), (Codes{0, alt})) << "Alt-F" << n + 1;
    }
}

TEST(PcKeyTable, AltWithEveryLetterIsItsKeysScanCode)
{
    // The letter keys' scan codes run along the keyboard's rows.
    struct Row {
        const char* letters;
        int first_scan;
    };
    for (Row row : {Row{"qwertyuiop", 16}, Row{"asdfghjkl", 30}, Row{"zxcvbnm", 44}}) {
        for (int i = 0; row.letters[i] != '\0'; ++i) {
            Codes expected{0, row.first_scan + i};
            EXPECT_EQ(machine::pc_alt_codes(row.letters[i]), expected) << row.letters[i];
            EXPECT_EQ(machine::pc_alt_codes(row.letters[i] - 'a' + 'A'), expected) << row.letters[i];
        }
    }
}

}  // namespace
