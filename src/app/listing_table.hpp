// What --list-sources and --list-settings print: a table of named columns, one row a
// line, as tab-separated text under a header line or as JSON Lines (one object a line,
// keyed by the columns), the forms scripts read.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace app {

struct Column {
    enum class Kind {
        text,
        number,  // JSON writes it as a number, or null when the cell is empty
        list,    // JSON writes an array; the tab-separated form puts '|' between the items
    };
    const char* name;
    Kind kind = Kind::text;
};

using Cell = std::variant<std::string, std::vector<std::string>>;
using Row = std::vector<Cell>;  // one cell for each column, in order

struct Table {
    std::vector<Column> columns;
    std::vector<Row> rows;
};

// The header line, then a line for each row. A tab, a line break or a backslash inside a
// cell is written \t, \n or \\, so that every row stays one line of as many fields.
std::string tab_separated(const Table& table);

// One JSON object a row, each on its own line; nothing for a table without rows.
std::string json_lines(const Table& table);

}  // namespace app
