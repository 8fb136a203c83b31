#include "ui/message_line.hpp"

#include <numeric>
#include <vector>

#include "ui/screen_layout.hpp"
#include "ui/screen_text.hpp"

namespace ui {
namespace {

// Keeps `keep` cells of `text`: its start and its end, a little more of the end, where a
// file name's number and extension are.
std::string middle_cut(const std::string& text, std::size_t keep)
{
    std::size_t head = keep / 2;
    std::size_t tail = keep - head;
    return text.substr(0, head) + std::string(kEllipsis) + text.substr(text.size() - tail);
}

struct Fitted {
    std::string cells;
    bool lost_its_end = false;
};

Fitted fit(std::string_view format, std::initializer_list<console::Arg> args, int shorten)
{
    std::vector<console::Piece> pieces = console::format_pieces(format, args);
    std::size_t total = std::accumulate(pieces.begin(), pieces.end(), std::size_t{0},
                                        [](std::size_t sum, const console::Piece& p) { return sum + p.cells.size(); });
    const auto width = static_cast<std::size_t>(kMessageWidth);
    if (total > width && shorten >= 0) {
        for (console::Piece& p : pieces) {
            // Keeps at least two cells on either side of the cut, which still tells one
            // file from another; a message still too long then loses its end.
            constexpr std::size_t kLeast = 4;
            std::size_t excess = total - width;
            if (p.argument == shorten && p.cells.size() > kLeast + kEllipsis.size()) {
                std::size_t keep = p.cells.size() >= excess + kEllipsis.size() + kLeast
                                       ? p.cells.size() - excess - kEllipsis.size()
                                       : kLeast;
                total -= p.cells.size();
                p.cells = middle_cut(p.cells, keep);
                total += p.cells.size();
            }
        }
    }
    Fitted out;
    for (const console::Piece& p : pieces) {
        out.cells += p.cells;
    }
    if (out.cells.size() > width) {
        out.cells.resize(width - kEllipsis.size());
        out.cells += kEllipsis;
        out.lost_its_end = true;
    }
    return out;
}

}  // namespace

std::string fit_message(std::string_view format, std::initializer_list<console::Arg> args, int shorten)
{
    // A translation that would lose its end where the French keeps its own is too long.
    const std::string_view shown = screen_text(format);
    if (shown != format) {
        Fitted translated = fit(shown, args, shorten);
        if (!translated.lost_its_end || fit(format, args, shorten).lost_its_end) {
            return std::move(translated.cells);
        }
    }
    return fit(format, args, shorten).cells;
}

void clear_message_line(console::Console& con)
{
    machine::TextScreen& screen = con.screen();
    for (int column = kMessageLine.x - 1; column < machine::TextScreen::kColumns; ++column) {
        screen.put(column, kMessageLine.y - 1, ' ');
    }
}

void line_message(console::Console& con, std::string_view format, std::initializer_list<console::Arg> args, int shorten)
{
    std::string cells = fit_message(format, args, shorten);
    clear_message_line(con);
    con.gotoxy(kMessageLine.x, kMessageLine.y);
    con.print("%s", {std::string_view(cells)});
}

}  // namespace ui
