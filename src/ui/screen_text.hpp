// The screens' texts in the operator's language: a translation shows only where code page
// 437 can draw it and the French text's place holds it; the French text otherwise.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "console/formatter.hpp"

namespace ui {

// The catalogue's text for `source` (text::tr) when code page 437 has a glyph for each of
// its characters; `source` otherwise.
std::string_view screen_text(std::string_view source);

// How many cells a format fills with these arguments, the blanks a tab or a line feed
// makes aside.
std::size_t cells_filled(std::string_view format, std::initializer_list<console::Arg> args);

// `source` with its arguments, as the cells to print in a field of `field` cells, in the
// operator's language: the translation when it fits the field (or reaches no further than
// the French, which may run on past it), then blanks up to where the French ends, so that
// it covers as much and leaves the cursor where the French does; the French otherwise.
std::string placed_cells(std::string_view source, int field, std::initializer_list<console::Arg> args);

}  // namespace ui
