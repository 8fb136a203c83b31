// ncurses keys to PC key codes.
#include <gtest/gtest.h>
#include <ncurses.h>
#include <vector>

#include "machine/keyboard.hpp"
#include "machine/terminal/key_translation.hpp"
#include "machine/terminal/picture_form_detection.hpp"

namespace {

using machine::terminal::pc_codes;

// The first argument is the status ncurses' get_wch returns: OK for a character, KEY_CODE_YES for
// a key number, ERR for no input.
TEST(KeyTranslation, CharactersGiveOneCode)
{
    struct Case {
        unsigned ch;
        int code;
    };
    // Carriage return and line feed both become 13, and 127 and 8 both become 8. U'é' gives 0x82,
    // its place in code page 437, not its Unicode value.
    for (Case c : {Case{'a', 'a'}, Case{'\r', 13}, Case{'\n', 13}, Case{127, 8}, Case{8, 8}, Case{27, 27},
                   Case{'\t', 9}, Case{4, 4}, Case{26, 26}, Case{U'é', 0x82}}) {
        EXPECT_EQ(pc_codes(OK, c.ch), std::vector<int>{c.code}) << c.ch;
    }
    EXPECT_TRUE(pc_codes(OK, U'€').empty());
}

TEST(KeyTranslation, CursorAndFunctionKeysGiveZeroThenTheScanCode)
{
    struct Case {
        int curses_key;
        int scan;
    };
    // F1 to F10 run on from 59, so F10 is 68, but F11 jumps to 133.
    for (Case c : {Case{KEY_F(1), 59}, Case{KEY_F(7), 65}, Case{KEY_F(8), 66}, Case{KEY_F(9), 67}, Case{KEY_F(10), 68},
                   Case{KEY_F(11), 133}, Case{KEY_F(12), 134}, Case{KEY_UP, 72}, Case{KEY_DOWN, 80}, Case{KEY_LEFT, 75},
                   Case{KEY_RIGHT, 77}, Case{KEY_HOME, 71}, Case{KEY_END, 79}, Case{KEY_PPAGE, 73}, Case{KEY_NPAGE, 81},
                   Case{KEY_IC, 82}, Case{KEY_DC, 83}}) {
        EXPECT_EQ(pc_codes(KEY_CODE_YES, static_cast<unsigned>(c.curses_key)), (std::vector<int>{0, c.scan}))
            << c.curses_key;
    }
    // These two arrive as key numbers yet give one code with no leading 0, the same as their
    // characters.
    EXPECT_EQ(pc_codes(KEY_CODE_YES, KEY_ENTER), std::vector<int>{13});
    EXPECT_EQ(pc_codes(KEY_CODE_YES, KEY_BACKSPACE), std::vector<int>{8});
    EXPECT_TRUE(pc_codes(KEY_CODE_YES, KEY_MOUSE).empty());
    EXPECT_TRUE(pc_codes(ERR, 0).empty());
}

}  // namespace

namespace {

TEST(PictureForm, SixelOnlyWhenTheAttributesListFour)
{
    using machine::terminal::attributes_list_sixel;
    // The reply reads ESC [ ? class ; attributes c, and a 4 among the attributes means sixel.
    EXPECT_TRUE(attributes_list_sixel("\033[?62;4;22c"));
    EXPECT_TRUE(attributes_list_sixel("junk\033[?63;1;4c"));
    EXPECT_FALSE(attributes_list_sixel("\033[?4;22c")) << "the first number is the class, not an attribute";
    EXPECT_FALSE(attributes_list_sixel("\033[?1;2c"));
    // Numbers are compared whole: 44 and 24 contain the digit 4 but are not 4.
    EXPECT_FALSE(attributes_list_sixel("\033[?62;44;24c"));
    // Without the closing c the reply is incomplete and counts as no.
    EXPECT_FALSE(attributes_list_sixel("\033[?62;4"));
    EXPECT_FALSE(attributes_list_sixel(""));
}

}  // namespace
