/*
 * Writes a table in either of two forms, both of which keep each row on one line. The
 * tab-separated form escapes cells and joins lists, while the JSON form picks how to write a cell
 * from what it holds and from its column's kind. Both walk the columns rather than the cells, so a
 * row's width follows the header.
 */
#include "app/listing_table.hpp"

#include <charconv>

#include "host/web/json_text.hpp"

namespace app {
namespace {

std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        // The backslash is doubled so that a cell holding a typed \t reads differently from one
        // that held a real tab.
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string joined(const Cell& cell)
{
    if (const auto* text = std::get_if<std::string>(&cell)) {
        return escaped(*text);
    }
    std::string out;
    for (const std::string& item : std::get<std::vector<std::string>>(cell)) {
        out += (out.empty() ? "" : "|") + escaped(item);
    }
    return out;
}

// A number as JSON writes it: the cell's own digits when they are one JSON takes (not
// "inf" nor "0x10"), else null.
std::string json_number(const std::string& text)
{
    // The parsed value is used only as a test; the text itself is returned, so "0.10" keeps its
    // last zero. The number must fill the whole cell: "1-2" passes the character check but parsing
    // stops after the 1, which gives null, as does "1e999", out of a double's range.
    double value = 0;
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, value);
    const bool plain = !text.empty() && text.find_first_not_of("-0123456789.eE+") == std::string::npos &&
                       text.front() != '+' && text.front() != '.';
    return plain && ec == std::errc() && stop == end ? text : "null";
}

std::string json_value(const Column& column, const Cell& cell)
{
    if (const auto* items = std::get_if<std::vector<std::string>>(&cell)) {
        std::string out = "[";
        for (const std::string& item : *items) {
            // The opening bracket is already in the string, so a size above 1 means an item came
            // before, even an empty one, which is written as two quotes.
            out += (out.size() > 1 ? "," : "") + host::web::json_string(item);
        }
        return out + "]";
    }
    const auto& text = std::get<std::string>(cell);
    return column.kind == Column::Kind::number ? json_number(text) : host::web::json_string(text);
}

}  // namespace

std::string tab_separated(const Table& table)
{
    std::string out;
    for (const Column& column : table.columns) {
        out += (out.empty() ? "" : "\t") + std::string(column.name);
    }
    out += '\n';
    for (const Row& row : table.rows) {
        std::string line;
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            // A short row is padded with empty fields and cells beyond the last column are
            // dropped, so the tabs match the header's.
            line += (i == 0 ? "" : "\t") + (i < row.size() ? joined(row[i]) : std::string());
        }
        out += line + '\n';
    }
    return out;
}

std::string json_lines(const Table& table)
{
    std::string out;
    for (const Row& row : table.rows) {
        std::string line = "{";
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            // A default Cell holds its first alternative, an empty string, so a missing cell in a
            // number column comes out as null.
            const Cell cell = i < row.size() ? row[i] : Cell{};
            line += (i == 0 ? "" : ",") + host::web::json_string(table.columns[i].name) + ":" +
                    json_value(table.columns[i], cell);
        }
        out += line + "}\n";
    }
    return out;
}

}  // namespace app
