#include "console/formatter.hpp"

#include "machine/vga/cp437.hpp"

namespace console {

std::vector<Piece> format_pieces(std::string_view format, std::initializer_list<Arg> args)
{
    std::vector<Piece> out;
    for (text::Piece& piece : text::pieces(format, args)) {
        out.push_back({piece.argument < 0 ? machine::cp437::from_utf8(piece.text) : std::move(piece.text),
                       piece.argument});
    }
    return out;
}

std::string format_cells(std::string_view format, std::initializer_list<Arg> args)
{
    std::string out;
    for (const Piece& piece : format_pieces(format, args)) {
        out += piece.cells;
    }
    return out;
}

}  // namespace console
