/*
 * Turns the rows of both listings into tables by pairing a fixed set of columns with the fields of
 * each row.
 */
#include "app/listing_rows.hpp"

namespace app {

Table sources_table(const std::vector<SourceRow>& rows)
{
    Table table{
        {{"kind"}, {"id"}, {"address"}, {"vendor"}, {"model"}, {"serial"}, {"driver"}, {"formats", Column::Kind::list}},
        {}};
    for (const SourceRow& r : rows) {
        // Cells are matched to columns by position alone, so a field added or moved here must
        // change in the column list above too.
        table.rows.push_back({r.kind, r.id, r.address, r.vendor, r.model, r.serial, r.driver, r.formats});
    }
    return table;
}

Table settings_table(const std::vector<SettingRow>& rows)
{
    // The value stays a text column because its type differs from row to row; the limits and the
    // step are numbers, null in JSON when empty.
    Table table{{{"name"},
                 {"type"},
                 {"value"},
                 {"minimum", Column::Kind::number},
                 {"maximum", Column::Kind::number},
                 {"step", Column::Kind::number},
                 {"unit"},
                 {"choices", Column::Kind::list},
                 {"access"},
                 {"about"}},
                {}};
    for (const SettingRow& r : rows) {
        table.rows.push_back(
            {r.name, r.type, r.value, r.minimum, r.maximum, r.step, r.unit, r.choices, r.access, r.about});
    }
    return table;
}

}  // namespace app
