// The text console's teletype output: wrap, line feed, tabs, scrolling and %d / %s.
#include <gtest/gtest.h>

#include "test_rig.hpp"

namespace {

// Column 78 leaves three cells, so "abc" fills columns 78 to 80 and "de" goes on from column 1 of
// row 4. The cursor pair is column first: (3, 4) is just past the "e".
TEST(ConsolePrint, WrapsFromColumn80ToTheNextRow)
{
    TestRig rig;
    rig.con.gotoxy(78, 3);
    rig.con.print("abcde");
    EXPECT_EQ(rig.text(3), at_column(78, "abc"));
    EXPECT_EQ(rig.text(4), "de");
    EXPECT_EQ(rig.cursor(), std::make_pair(3, 4));
}

// A lone \n also returns to column 1; without the return, "cd" would start at column 12.
TEST(ConsolePrint, LineFeedIsCarriageReturnAndLineFeed)
{
    TestRig rig;
    rig.con.gotoxy(10, 5);
    rig.con.print("ab\ncd");
    EXPECT_EQ(rig.text(5), at_column(10, "ab"));
    EXPECT_EQ(rig.text(6), "cd");
}

TEST(ConsolePrint, TabAdvancesWithBlanksToTheNextMultipleOfEight)
{
    struct Case {
        int start_column;  // from 1
        // 1 means column 1 of the next row: from 73 or 80 no tab stop is left on the row.
        int end_column;
    };
    // Stops are at columns 9, 17 and so on, since columns count from 1. A tab from column 12
    // blanks columns 12 to 16 and ends at 17; one from column 8 blanks a single cell.
    for (Case c : {Case{1, 9}, Case{8, 9}, Case{9, 17}, Case{12, 17}, Case{73, 1}, Case{80, 1}}) {
        TestRig rig;
        rig.con.gotoxy(1, 2);
        rig.con.print(std::string(80, 'x'));  // row 2 full, the tab must blank what it crosses
        rig.con.gotoxy(c.start_column, 2);
        rig.con.print("\t");
        EXPECT_EQ(rig.cursor().first, c.end_column) << "tab from column " << c.start_column;
        int blanked_to = c.end_column == 1 ? 80 : c.end_column - 1;
        EXPECT_EQ(rig.row(2).substr(static_cast<std::size_t>(c.start_column - 1),
                                    static_cast<std::size_t>(blanked_to - c.start_column + 1)),
                  std::string(static_cast<std::size_t>(blanked_to - c.start_column + 1), ' '));
    }
}

TEST(ConsolePrint, OutputPastTheBottomRowScrollsTheScreenUp)
{
    TestRig rig;
    rig.con.gotoxy(1, 1);
    rig.con.print("top");
    rig.con.gotoxy(1, 25);
    // The line feed on row 25 scrolls the screen by one: "top" leaves row 1, "last" rises to row
    // 24 and "new" takes the freed row.
    rig.con.print("last\nnew");
    EXPECT_EQ(rig.text(1), "");
    EXPECT_EQ(rig.text(24), "last");
    EXPECT_EQ(rig.text(25), "new");

    rig.con.gotoxy(80, 25);
    rig.con.print("z");  // writing the last cell moves the cursor off the screen
    // The scroll comes at once, not with the next character: "new", 76 blanks and "z" make up the
    // full 80 columns, now on row 24.
    EXPECT_EQ(rig.text(24), "new" + std::string(76, ' ') + "z");
    EXPECT_EQ(rig.cursor(), std::make_pair(1, 25));
}

// The format is scanned once: the %s, %n and %d inside the text argument come out as they are and
// take no argument, so 7 still reaches the last %d.
TEST(ConsolePrint, ExpandsNumbersAndTextsButNeverFormatsInsideTexts)
{
    TestRig rig;
    rig.con.gotoxy(1, 1);
    rig.con.print("%d|%s|%d%%", {-25536, std::string_view("%s%n%d\\"), 7});
    EXPECT_EQ(rig.text(1), "-25536|%s%n%d\\|7%");
}

TEST(ConsolePrint, FrenchTextBecomesCodePage437Cells)
{
    TestRig rig;
    rig.con.gotoxy(1, 1);
    // The source text is UTF-8, where these characters take two or three bytes each, yet each must
    // fill exactly one cell.
    rig.con.print("é►◄↔");
    EXPECT_EQ(rig.vga.text().at(0, 0), 0x82);
    EXPECT_EQ(rig.vga.text().at(1, 0), 0x10);
    EXPECT_EQ(rig.vga.text().at(2, 0), 0x11);
    EXPECT_EQ(rig.vga.text().at(3, 0), 0x1D);
}

TEST(ConsoleScreen, ClrscrAndTextModeBlankTheScreenAndHomeTheCursor)
{
    TestRig rig;
    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and the braced list could not be deduced.
    for (auto clear : {+[](console::Console& c) { c.clrscr(); }, +[](console::Console& c) { c.text_mode(); }}) {
        rig.con.gotoxy(5, 5);
        rig.con.print("text");
        clear(rig.con);
        EXPECT_EQ(rig.text(5), "");
        EXPECT_EQ(rig.cursor(), std::make_pair(1, 1));
    }
}

TEST(ConsoleLineEcho, TypedLineIsEchoedAtTheCursorAndBackspaceEditsIt)
{
    TestRig rig;
    rig.keyboard.type("12x");
    rig.keyboard.press(machine::key::backspace);
    rig.keyboard.type("3\n");
    rig.con.gotoxy(16, 24);
    std::int64_t value = 0;
    ASSERT_EQ(rig.con.scan_int(5, value), 1);
    EXPECT_EQ(value, 123);
    EXPECT_EQ(rig.text(24), at_column(16, "123"));
    EXPECT_EQ(rig.cursor(), std::make_pair(1, 25));  // Enter echoes as CR LF
}

// Had the backspace moved the cursor left of where the input began, "ab" would show from column 15
// instead of 16.
TEST(ConsoleLineEcho, BackspaceOnAnEmptyLineAndCursorKeysChangeNothing)
{
    TestRig rig;
    rig.keyboard.press(machine::key::backspace);
    rig.keyboard.press_extended(machine::key::scan::left);
    rig.keyboard.type("ab\n");
    rig.con.gotoxy(16, 24);
    std::string word;
    ASSERT_EQ(rig.con.scan_word(20, word), 1);
    EXPECT_EQ(word, "ab");
    EXPECT_EQ(rig.text(24), at_column(16, "ab"));
}

TEST(ConsoleKeys, KeyReadsAndLineInputTakeFromTheKeyboardSeparately)
{
    TestRig rig;
    rig.keyboard.type("12 34\nq");
    std::int64_t value = 0;
    ASSERT_EQ(rig.con.scan_int(3, value), 1);  // collects the whole line, converts 12
    EXPECT_EQ(value, 12);
    // " 34\n" is collected by line input: a key read does not see it.
    EXPECT_TRUE(rig.con.kbhit());
    EXPECT_EQ(rig.con.getch(), 'q');
    EXPECT_FALSE(rig.con.kbhit());
    // No key is left on the keyboard, so 34 can only come from the rest of the line that the first
    // scan collected.
    ASSERT_EQ(rig.con.scan_int(3, value), 1);
    EXPECT_EQ(value, 34);
}

TEST(ConsoleKeys, DiscardDropsOnlyWhatLineInputCollected)
{
    TestRig rig;
    rig.keyboard.type("abcdef\n");
    std::string word;
    // The width of 3 stops the word at "abc" and leaves "def" collected; without the discard
    // below, the next scan would return "def" instead of "xyz".
    ASSERT_EQ(rig.con.scan_word(3, word), 1);
    EXPECT_EQ(word, "abc");
    rig.con.discard_pending_input();
    rig.keyboard.type("xyz\n");
    ASSERT_EQ(rig.con.scan_word(3, word), 1);
    EXPECT_EQ(word, "xyz");
}

}  // namespace
