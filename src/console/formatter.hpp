// The program's printf: a UTF-8 format with %d, %s and %% filled in, as code-page-437 cells.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace console {

// A value for %d, or a code-page-437 text for %s, inserted as it stands.
using Arg = std::variant<int, std::string_view>;

// A run of cells of a formatted text: literal text, or what one argument filled in.
struct Piece {
    std::string cells;
    int argument = -1;  // the argument's index; -1 for literal text
};

// The format's pieces in order, a literal piece (maybe empty) on either side of every
// argument. A conversion without an argument left, or any other after %, stays as written.
std::vector<Piece> format_pieces(std::string_view format, std::initializer_list<Arg> args);

// The pieces joined.
std::string format_cells(std::string_view format, std::initializer_list<Arg> args);

}  // namespace console
