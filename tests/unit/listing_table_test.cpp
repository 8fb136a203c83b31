// The two forms --list-sources and --list-settings print: every row one line of as many
// fields whatever its cells hold, and JSON that a parser takes.
#include <gtest/gtest.h>

#include "app/listing_table.hpp"

namespace {

using Kind = app::Column::Kind;

app::Table table_of(std::vector<app::Row> rows)
{
    return {{{"name"}, {"minimum", Kind::number}, {"choices", Kind::list}}, std::move(rows)};
}

TEST(ListingTable, TabSeparatedKeepsEveryRowOneLineOfAsManyFields)
{
    const app::Table table = table_of({
        {std::string("plain"), std::string("-64"), std::vector<std::string>{"Manual Mode", "50 Hz"}},
        {std::string("a\tb\nc\\d"), std::string(""), std::vector<std::string>{}},
    });
    EXPECT_EQ(app::tab_separated(table), "name\tminimum\tchoices\n"
                                         "plain\t-64\tManual Mode|50 Hz\n"
                                         "a\\tb\\nc\\\\d\t\t\n");
}

TEST(ListingTable, JsonLinesHoldOneObjectARowWithNumbersAndArrays)
{
    struct Case {
        std::string name;
        std::string minimum;
        std::vector<std::string> choices;
        std::string line;
    };
    for (const Case& c : {
             Case{"gain", "0", {}, R"({"name":"gain","minimum":0,"choices":[]})"},
             Case{"bias", "-1.5e-3", {"a", "b"}, R"({"name":"bias","minimum":-1.5e-3,"choices":["a","b"]})"},
             // What is no JSON number is null, never a bare word a parser would refuse.
             Case{"x", "", {}, R"({"name":"x","minimum":null,"choices":[]})"},
             Case{"x", "inf", {}, R"({"name":"x","minimum":null,"choices":[]})"},
             Case{"x", "0x10", {}, R"({"name":"x","minimum":null,"choices":[]})"},
             Case{"quote\" and \x01",
                  "1",
                  {"\xff"},
                  R"({"name":"quote\" and \u0001","minimum":1,"choices":["\ufffd"]})"},
         }) {
        EXPECT_EQ(app::json_lines(table_of({{c.name, c.minimum, c.choices}})), c.line + "\n");
    }
    EXPECT_EQ(app::json_lines(table_of({})), "") << "nothing found is an empty answer";
}

}  // namespace
