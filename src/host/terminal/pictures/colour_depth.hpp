// How many colours the user's terminal shows, for pictures drawn in character cells.
#pragma once

#include <string_view>

namespace host::terminal {

enum class ColourDepth { truecolor, indexed256, indexed16, indexed8, none };

// COLORTERM when it says 24-bit; otherwise the fewer of what terminfo's colour count
// allows and what chafa's terminal database knows of the terminal.
ColourDepth choose_colour_depth(std::string_view colorterm, int terminfo_colours, ColourDepth known_to_chafa);

// From the environment, the terminal's terminfo description and chafa's database;
// before the terminal session opens, as it loads the description on its own.
ColourDepth detect_colour_depth();

}  // namespace host::terminal
