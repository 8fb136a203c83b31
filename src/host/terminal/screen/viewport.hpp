// How the 80 x 25 text screen fits the user's terminal: whole, through a viewport of 24
// rows that follows the cursor, or not at all (a notice says why and how to leave).
#pragma once

#include <string>
#include <vector>

namespace host::terminal {

// The smallest terminal the screen is shown in.
inline constexpr int kMinColumns = 80;
inline constexpr int kMinRows = 24;

bool screen_fits(int columns, int rows);

// How many of the screen's 25 rows a terminal of `rows` rows shows; rows below them are
// the host's own.
int rows_shown(int rows);

// The first screen row shown (from 0): 0 unless the cursor's row would be hidden.
int viewport_top(int cursor_row, int rows);

// The notice shown while the terminal is too small, in lines of at most `columns`
// characters, no more lines than `rows`.
std::vector<std::string> size_notice(int columns, int rows);

}  // namespace host::terminal
