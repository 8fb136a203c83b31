// The main screen, the prefix prompt and the cancellation notice, cell for cell.
#include <gtest/gtest.h>

#include "expected_screens.hpp"
#include "ui/main_screen.hpp"
#include "ui/screen_layout.hpp"

namespace {

// Draws the main screen, the prefix prompt and the cancellation notice into a test rig, then reads
// back rows of text and the cursor position. Each test builds its own rig, so settings, typed keys
// and screen contents do not carry over. Where a test first fills cells with x, a cell overwritten
// by a blank can be told from one left alone.
TEST(MainScreen, MenuDrawsEveryTextAtItsPlace)
{
    TestRig rig;
    rig.con.gotoxy(1, 1);
    // Stopping at 1999 leaves the last cell of the 25 rows of 80 unwritten, so the old text does
    // not carry the cursor past the end of the screen.
    rig.con.print(std::string(2000 - 1, 'x'));  // a full screen of old text
    ui::menu(rig.con, rig.state);
    expect_main_screen(rig);
    EXPECT_EQ(rig.cursor(), std::make_pair(13, 24)) << "cursor just after the command prompt";
}

TEST(MainScreen, StatusLinesShowTheLiveSettings)
{
    TestRig rig;
    rig.state.data_port = 40000;
    rig.state.the_path = "D:/img/";
    ui::menu(rig.con, rig.state);
    EXPECT_EQ(rig.text(2),
              at_column(10, "Adresse de base -25536 (DEC)"));  // 40000 - 65536: the setting is 16-bit signed
    EXPECT_EQ(rig.text(3), at_column(10, "Repertoire en cours : D:/img/"));
}

TEST(MainScreen, StatusLineRunOnBlanksTheStartOfTheRowsBelow)
{
    TestRig rig;
    for (int y = 2; y <= 4; ++y) {
        rig.con.gotoxy(1, y);
        rig.con.print(std::string(80, 'x'));
    }
    ui::status_lines(rig.con, rig.state);
    EXPECT_EQ(rig.text(3), at_column(10, "Repertoire en cours : C:/capture/"));
    // 9 + 33 + 60 = 102 cells from the start of row 3: 22 blanks on row 4.
    EXPECT_EQ(rig.row(4), std::string(22, ' ') + std::string(58, 'x'));
}

TEST(MainScreen, PrefixPromptStoresThreeLettersAndLeavesTheRestPending)
{
    TestRig rig;
    rig.keyboard.type("abcdef\n");
    ui::nom_fichier(rig.con, rig.state);
    EXPECT_EQ(rig.state.prefix, "abc");
    EXPECT_EQ(message_line(rig), "Entrer les 3 premieres lettres du nom de l'image (ex: IMG):");
    EXPECT_EQ(rig.text(24), at_column(16, "abcdef"));
    std::string rest;
    // Nothing more has been typed since the prompt, so a word read here can only be what it left
    // over.
    ASSERT_EQ(rig.con.scan_word(3, rest), 1);
    EXPECT_EQ(rest, "def");
}

TEST(MainScreen, PrefixPromptWaitsForAWordPastEmptyLines)
{
    TestRig rig;
    rig.keyboard.type("\n  \nxy\n");
    ui::nom_fichier(rig.con, rig.state);
    EXPECT_EQ(rig.state.prefix, "xy");
    // The empty line, the blank line and the newline after xy are consumed too. Three letters is a
    // maximum, so two are enough.
    EXPECT_EQ(rig.keyboard.remaining(), 0u);
}

TEST(MainScreen, CancellationNoticeRunsIntoRow22AndLeavesTheCursorAtColumn11)
{
    TestRig rig;
    rig.con.gotoxy(1, 22);
    rig.con.print(std::string(80, 'x'));
    ui::annulee(rig.con, rig.state);
    expect_main_screen(rig, {21, 22});
    EXPECT_EQ(message_line(rig), " Opération annulée part l'utilisateur...");
    EXPECT_EQ(rig.text(22), "");
    EXPECT_EQ(rig.cursor(), std::make_pair(11, 22));
}

}  // namespace
