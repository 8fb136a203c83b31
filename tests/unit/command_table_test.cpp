// The command table is the one list of the main screen's keys: the loop finds its commands
// there, --help lists its lines, and the manual page describes exactly its keys.
#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "app/command_table.hpp"
#include "app/options.hpp"

namespace {

// The keys that the manual page's KEYS section describes: the tag after each .TP.
std::string keys_of_the_man_page()
{
    std::ifstream file(FRAMEGRAB_MAN_PAGE);
    std::stringstream text;
    text << file.rdbuf();
    const std::string page = text.str();
    const std::size_t start = page.find("\n.SH KEYS\n");
    const std::size_t end = page.find("\n.SH ", start + 1);
    EXPECT_NE(start, std::string::npos);
    std::istringstream section(page.substr(start, end - start));
    std::string keys;
    bool tag_next = false;
    for (std::string line; std::getline(section, line);) {
        if (tag_next && line.size() == 4 && line.starts_with(".B ")) {
            keys += line[3];
        }
        tag_next = line == ".TP";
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
