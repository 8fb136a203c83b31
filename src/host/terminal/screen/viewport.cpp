/*
 * Does the arithmetic for showing a 25-row text screen in a terminal of another size, and words
 * the notice that replaces it when the terminal is too small. The functions keep no state and take
 * the size anew on each call, so a resize needs no reset here. The drawing code asks screen_fits
 * first, then either draws from viewport_top for rows_shown rows or prints the lines of
 * size_notice.
 */
#include "host/terminal/screen/viewport.hpp"

#include <algorithm>

#include "machine/vga/text_screen.hpp"
#include "text/format.hpp"
#include "text/translate.hpp"
#include "text/utf8_width.hpp"

namespace host::terminal {
namespace {

// Text wrapped at spaces into lines of at most `columns` characters.
std::vector<std::string> wrap(const std::string& text, int columns)
{
    std::vector<std::string> lines;
    // At least 1: with a width of 0 the cutting loop below would never shorten the line.
    auto width = static_cast<std::size_t>(std::max(columns, 1));
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        // Counts the joining space too: at width 10, "Ctrl-C" and "pour" need 6 + 1 + 4 = 11, so
        // "pour" starts a new line.
        std::size_t needed = text::characters(line) + (line.empty() ? 0 : 1) + text::characters(word);
        if (!line.empty() && needed > width) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) {
            line += ' ';
        }
        line += word;
        // A word longer than the line is cut where the line ends.
        while (text::characters(line) > width) {
            // The width is in characters but substr and erase take bytes, hence the size of the
            // prefix.
            std::size_t cut = text::first_characters(line, width).size();
            lines.push_back(line.substr(0, cut));
            line.erase(0, cut);
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

bool screen_fits(int columns, int rows)
{
    return columns >= kMinColumns && rows >= kMinRows;
}

int rows_shown(int rows)
{
    return std::min(rows, machine::TextScreen::kRows);
}

int viewport_top(int cursor_row, int rows)
{
    // Puts the cursor on the last shown row once it passes it: with 24 rows, cursor row 24 gives
    // 24 - 23 = 1, and rows 0 to 23 give 0.
    return std::clamp(cursor_row - (rows_shown(rows) - 1), 0, machine::TextScreen::kRows - rows_shown(rows));
}

std::vector<std::string> size_notice(int columns, int rows)
{
    const std::string size = std::to_string(columns) + " x " + std::to_string(rows);
    const std::string needed = std::to_string(kMinColumns) + " x " + std::to_string(kMinRows);
    // The longest that fits; the way out is in every one.
    const std::string texts[] = {
        // TRANSLATORS: the terminal's size, then the least framegrab needs: "80 x 25".
        text::format(
            text::tr("Terminal de %s : framegrab a besoin d'au moins %s. Agrandissez-le, ou Ctrl-C pour quitter."),
            {size, needed}),
        text::format(text::tr("%s : il faut %s. Ctrl-C pour quitter."), {size, needed}),
        std::string(text::tr("Ctrl-C pour quitter.")),
        "Ctrl-C",
    };
    std::vector<std::string> lines;
    for (const std::string& text : texts) {
        lines = wrap(text, columns);
        if (lines.size() <= static_cast<std::size_t>(std::max(rows, 1))) {
            break;
        }
    }
    // Cuts only when even the shortest text is too tall: 3 columns by 1 row leaves "Ctr".
    lines.resize(std::min(lines.size(), static_cast<std::size_t>(std::max(rows, 1))));
    return lines;
}

}  // namespace host::terminal
