// The program's printf on the screen: a UTF-8 format with %d, %s and %% filled in, as
// code-page-437 cells.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "text/format.hpp"

namespace console {

// A value for %d, or a code-page-437 text for %s, inserted as it stands.
using Arg = text::Arg;

// A run of cells of a formatted text: literal text, or what one argument filled in.
struct Piece {
    std::string cells;
    int argument = -1;  // the argument's index; -1 for literal text
};

// The format's pieces in order (text::pieces), their literal text in code page 437.
std::vector<Piece> format_pieces(std::string_view format, std::initializer_list<Arg> args);

// The pieces joined.
std::string format_cells(std::string_view format, std::initializer_list<Arg> args);

}  // namespace console
