#include "machine/terminal/viewport.hpp"

#include <algorithm>

#include "machine/vga/text_screen.hpp"

namespace machine::terminal {
namespace {

// Characters in UTF-8 text: every byte that does not continue a character starts one.
std::size_t characters(const std::string& text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The first `count` characters of UTF-8 text, as bytes.
std::size_t bytes_of_characters(const std::string& text, std::size_t count)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == count) {
                return i;
            }
            ++seen;
        }
    }
    return text.size();
}

// Text wrapped at spaces into lines of at most `columns` characters.
std::vector<std::string> wrap(const std::string& text, int columns)
{
    std::vector<std::string> lines;
    auto width = static_cast<std::size_t>(std::max(columns, 1));
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        std::size_t needed = characters(line) + (line.empty() ? 0 : 1) + characters(word);
        if (!line.empty() && needed > width) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) {
            line += ' ';
        }
        line += word;
        // A word longer than the line is cut where the line ends.
        while (characters(line) > width) {
            std::size_t cut = bytes_of_characters(line, width);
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
    return std::min(rows, TextScreen::kRows);
}

int viewport_top(int cursor_row, int rows)
{
    return std::clamp(cursor_row - (rows_shown(rows) - 1), 0, TextScreen::kRows - rows_shown(rows));
}

std::vector<std::string> size_notice(int columns, int rows)
{
    const std::string size = std::to_string(columns) + " x " + std::to_string(rows);
    const std::string needed = std::to_string(kMinColumns) + " x " + std::to_string(kMinRows);
    // The longest that fits; the way out is in every one.
    const std::string texts[] = {
        "Terminal de " + size + " : framegrab a besoin d'au moins " + needed +
            ". Agrandissez-le, ou Ctrl-C pour quitter.",
        size + " : il faut " + needed + ". Ctrl-C pour quitter.",
        "Ctrl-C pour quitter.",
        "Ctrl-C",
    };
    std::vector<std::string> lines;
    for (const std::string& text : texts) {
        lines = wrap(text, columns);
        if (lines.size() <= static_cast<std::size_t>(std::max(rows, 1))) {
            break;
        }
    }
    lines.resize(std::min(lines.size(), static_cast<std::size_t>(std::max(rows, 1))));
    return lines;
}

}  // namespace machine::terminal
