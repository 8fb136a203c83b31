/*
 * Scrolls the cell array in place and keeps the cursor inside the grid.
 */
#include "machine/vga/text_screen.hpp"

#include <algorithm>

namespace machine {

void TextScreen::scroll_up()
{
    // The destination lies before the source, so this forward copy may overlap.
    std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kColumns, cells_.end(), std::uint8_t{' '});
}

void TextScreen::set_cursor(int column, int row)
{
    cursor_column_ = std::clamp(column, 0, kColumns - 1);
    cursor_row_ = std::clamp(row, 0, kRows - 1);
}

}  // namespace machine
