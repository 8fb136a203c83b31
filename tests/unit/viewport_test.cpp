// The text screen in terminals of every size: the viewport and the size notice.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "host/terminal/screen/viewport.hpp"

namespace {

using namespace host::terminal;

// A screen of 25 rows loses one in a 24-row terminal. With the cursor on row 24, the last counting
// from 0, the top moves to 1; on row 23 or above it is 0 again.
TEST(Viewport, TwentyFourRowsFollowTheCursorAndComeBack)
{
    struct Case {
        int cursor_row;
        int rows;
        int top;
    };
    for (Case c : {Case{0, 24, 0}, Case{23, 24, 0}, Case{24, 24, 1}, Case{10, 24, 0}, Case{24, 25, 0}, Case{24, 40, 0},
                   Case{0, 40, 0}}) {
        EXPECT_EQ(viewport_top(c.cursor_row, c.rows), c.top) << c.cursor_row << " in " << c.rows;
    }
}

TEST(Viewport, RowsBelowTheScreenAreLeftToTheHost)
{
    EXPECT_EQ(rows_shown(24), 24);
    EXPECT_EQ(rows_shown(25), 25);
    EXPECT_EQ(rows_shown(26), 25);
    // 80 x 24 is the smallest size accepted; the other two each fall short in one direction only,
    // however large the other is.
    EXPECT_TRUE(screen_fits(80, 24));
    EXPECT_FALSE(screen_fits(79, 50));
    EXPECT_FALSE(screen_fits(200, 23));
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "é" is 0xC3 0xA9 and counts
// once.
std::size_t characters(const std::string& s)
{
    std::size_t n = 0;
    for (char c : s) {
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

TEST(SizeNotice, FitsTheTerminalAndSaysHowToLeave)
{
    struct Size {
        int columns;
        int rows;
    };
    for (Size size : {Size{79, 24}, Size{60, 20}, Size{40, 10}, Size{20, 3}, Size{9, 2}, Size{6, 1}}) {
        int columns = size.columns;
        std::vector<std::string> lines = size_notice(columns, size.rows);
        EXPECT_LE(lines.size(), static_cast<std::size_t>(size.rows));
        std::string text;
        for (const std::string& line : lines) {
            EXPECT_LE(characters(line), static_cast<std::size_t>(columns)) << line;
            // Lines are joined without a separator, so "Ctrl-C" is found even when wrapping splits
            // it; at 6 x 1 it fills the whole terminal.
            text += line;
        }
        EXPECT_NE(text.find("Ctrl-C"), std::string::npos) << columns;
    }
    std::vector<std::string> wide = size_notice(79, 24);
    ASSERT_EQ(wide.size(), 2U);
    // This line is exactly 79 characters, and its first sentence exactly 60, so both expectations
    // test a line that just fits.
    EXPECT_EQ(wide[0], "Terminal de 79 x 24 : framegrab a besoin d'au moins 80 x 24. Agrandissez-le, ou");
    EXPECT_EQ(size_notice(60, 20)[0], "Terminal de 60 x 20 : framegrab a besoin d'au moins 80 x 24.");
    for (const std::string& line : size_notice(1, 1)) {
        EXPECT_LE(characters(line), 1U);
    }
}

}  // namespace
