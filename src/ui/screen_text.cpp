/*
 * Chooses between a translation and the French text, and makes the chosen one cover the same
 * cells. screen_text refuses what the code page cannot draw; placed_cells then measures both texts
 * with cells_filled, their arguments included, before it formats either.
 */
#include "ui/screen_text.hpp"

#include <algorithm>

#include "machine/vga/cp437.hpp"
#include "text/translate.hpp"
#include "text/utf8_width.hpp"

namespace ui {
namespace {

// What the console does not draw but moves on: the cursor's own steps.
bool is_step(char c)
{
    return c == '\n' || c == '\r' || c == '\t';
}

}  // namespace

std::string_view screen_text(std::string_view source)
{
    const std::string_view shown = text::tr(source);
    return machine::cp437::shows(shown) ? shown : source;
}

std::size_t cells_filled(std::string_view format, std::initializer_list<console::Arg> args)
{
    std::size_t cells = 0;
    for (const text::Piece& piece : text::pieces(format, args)) {
        if (piece.argument >= 0) {
            cells += piece.text.size();  // already cells
        } else {
            // Format text is still UTF-8: "►" is three bytes but one cell, so characters are
            // counted here, not bytes.
            cells += text::characters(piece.text) -
                     static_cast<std::size_t>(std::count_if(piece.text.begin(), piece.text.end(), is_step));
        }
    }
    return cells;
}

std::string placed_cells(std::string_view source, int field, std::initializer_list<console::Arg> args)
{
    const std::string_view shown = screen_text(source);
    if (shown != source) {
        const std::size_t french = cells_filled(source, args);
        const std::size_t translated = cells_filled(shown, args);
        // A negative field counts as 0; cast as it is, it would become huge and let any
        // translation through.
        if (translated <= std::max(static_cast<std::size_t>(std::max(field, 0)), french)) {
            std::string cells = console::format_cells(shown, args);
            if (translated < french) {
                // Before the line feed that ends a menu item, where the French blanks would be.
                const auto steps =
                    static_cast<std::size_t>(std::find_if_not(cells.rbegin(), cells.rend(), is_step) - cells.rbegin());
                // With 5 French cells, "abc" and a line feed get two blanks at index 3, and the
                // line feed stays last.
                cells.insert(cells.size() - steps, french - translated, ' ');
            }
            return cells;
        }
    }
    return console::format_cells(source, args);
}

}  // namespace ui
