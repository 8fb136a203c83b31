/*
 * Has the format filled in as UTF-8 pieces, then converts the literal ones to code page 437;
 * arguments are cells already.
 */
#include "console/formatter.hpp"

#include <algorithm>

#include "machine/vga/cp437.hpp"

namespace console {

std::vector<Piece> format_pieces(std::string_view format, std::initializer_list<Arg> args)
{
    std::vector<text::Piece> utf8 = text::pieces(format, args);
    // Sized beforehand, because the transform writes over existing elements and adds none.
    std::vector<Piece> out(utf8.size());
    std::transform(utf8.begin(), utf8.end(), out.begin(), [](text::Piece& piece) {
        return Piece{piece.argument < 0 ? machine::cp437::from_utf8(piece.text) : std::move(piece.text),
                     piece.argument};
    });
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
