// The program's own messages on the message line: they stay on row 21, columns 12 to 80,
// shortening the file name they carry in the middle when they must, and whatever message
// comes next leaves nothing of them behind.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "console/console.hpp"

namespace ui {

// Columns 12 to 80.
inline constexpr int kMessageWidth = 69;
// Code page 437 has no "…": three full stops stand for it.
inline constexpr std::string_view kEllipsis = "...";

// The message as code-page-437 cells, at most kMessageWidth of them, in the operator's
// language (ui/screen_text.hpp): `format` (UTF-8) with its %d and %s filled in; when too
// long, the argument at index `shorten` loses its middle, and failing that the message its
// end. A translation that must lose its end where the French need not gives way to it.
std::string fit_message(std::string_view format, std::initializer_list<console::Arg> args, int shorten = -1);

// Blanks columns 12 to 80 of row 21, where every message is written; the cursor stays.
void clear_message_line(console::Console& con);

// fit_message on a cleared message line; the cursor is left after the text.
void line_message(console::Console& con, std::string_view format, std::initializer_list<console::Arg> args = {},
                  int shorten = -1);

}  // namespace ui
