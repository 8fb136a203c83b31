// The 80 x 25 text-mode screen memory: one code-page-437 byte per cell, and the cursor.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

class TextScreen {
public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;

    std::uint8_t at(int column, int row) const { return cells_[index(column, row)]; }
    void put(int column, int row, std::uint8_t glyph) { cells_[index(column, row)] = glyph; }
    void clear() { cells_.fill(' '); }

    // Moves every row up by one and blanks the bottom row, as the BIOS does at the last line.
    void scroll_up();

    // Cursor, 0-based; always inside the screen.
    int cursor_column() const { return cursor_column_; }
    int cursor_row() const { return cursor_row_; }
    void set_cursor(int column, int row);

    TextScreen() { clear(); }

private:
    static int index(int column, int row) { return row * kColumns + column; }

    std::array<std::uint8_t, static_cast<std::size_t>(kColumns) * kRows> cells_{};
    int cursor_column_ = 0;
    int cursor_row_ = 0;
};

}  // namespace machine
