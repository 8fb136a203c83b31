/*
 * Splits a format into literal and argument pieces in one left-to-right scan; the joined form is
 * built from those same pieces, so the two agree on every cell.
 */
#include "console/formatter.hpp"

#include "machine/vga/cp437.hpp"

namespace console {

std::vector<Piece> format_pieces(std::string_view format, std::initializer_list<Arg> args)
{
    std::string text = machine::cp437::from_utf8(format);
    std::vector<Piece> out(1);
    const Arg* next = args.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A % in the last cell has nothing after it, gets '\0' here and is copied as written.
        char conversion = i + 1 < text.size() && text[i] == '%' ? text[i + 1] : '\0';
        if (conversion == '%') {
            out.back().cells += '%';
            ++i;
        } else if ((conversion == 'd' || conversion == 's') && next != args.end()) {
            Piece arg;
            arg.argument = static_cast<int>(next - args.begin());
            // The argument's own type decides, not the letter: the int 7 under %s still gives "7".
            if (const int* number = std::get_if<int>(next)) {
                arg.cells = std::to_string(*number);
            } else {
                arg.cells = std::string(std::get<std::string_view>(*next));
            }
            out.push_back(std::move(arg));
            // Keeps out.back() a literal: "a%d" with 5 gives "a", "5", "".
            out.emplace_back();
            ++next;
            ++i;
        } else {
            out.back().cells += text[i];
        }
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
