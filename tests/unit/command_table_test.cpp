// The command table is the one list of the main screen's keys: the loop finds its commands
// there, --help lists its lines, and the manual page describes exactly its keys.
#include <cctype>
#include <gtest/gtest.h>
#include <string>

#include "app/command_table.hpp"
#include "app/options.hpp"
#include "man_page_tags.hpp"

namespace {

// The keys that the manual page's KEYS section describes: each tag is one in bold.
std::string keys_of_the_man_page()
{
    std::string keys;
    for (const std::string& tag : man_page_tags("KEYS")) {
        if (tag.size() == 4 && tag.starts_with(".B ")) {
            keys += tag[3];
        }
    }
    return keys;
}

TEST(CommandTable, EachKeyRunsItsCommandInEitherCaseAndNoOtherKeyRunsOne)
{
    std::string keys;
    for (const app::CommandRow& row : app::command_table()) {
        keys += row.key;
        EXPECT_EQ(app::find_command(row.key), row.run) << row.key;
        EXPECT_EQ(app::find_command(std::tolower(row.key)), row.run) << row.key;
    }
    EXPECT_EQ(keys, "GMBUACQ");
    for (int code = 0; code < 256; ++code) {
        if (keys.find(static_cast<char>(std::toupper(code))) == std::string::npos) {
            EXPECT_EQ(app::find_command(code), nullptr) << code;
        }
    }
}

TEST(CommandTable, HelpAndTheManPageListEveryKeyOfTheTable)
{
    std::string lines = "\nKeys on the main screen:\n";
    std::string keys;
    for (const app::CommandRow& row : app::command_table()) {
        lines += std::string("  ") + row.key + "   " + row.help + "\n";
        keys += row.key;
    }
    EXPECT_NE(app::usage_text().find(lines + "\n"), std::string::npos) << app::usage_text();
    EXPECT_EQ(keys_of_the_man_page(), keys);
}

TEST(CommandTable, SavingKeysNameNoFormatOfTheirOwn)
{
    // U and A save in whatever --format chose: their help must not promise PCX.
    for (const app::CommandRow& row : app::command_table()) {
        EXPECT_EQ(std::string(row.help).find("PCX"), std::string::npos) << row.key;
    }
}

}  // namespace
