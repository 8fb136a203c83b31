// The option table is the one list of options: --help is made from it, and the manual page
// names exactly the options it holds.
#include <cctype>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/option_row.hpp"
#include "app/options.hpp"
#include "app/source_kinds.hpp"
#include "man_page_tags.hpp"

namespace {

// The options named on a line of roff: "--name" and "-x" wherever a dash starts a word.
void add_options_of(std::string line, std::set<std::string>& found)
{
    for (std::size_t at = line.find("\\-"); at != std::string::npos; at = line.find("\\-", at)) {
        line.replace(at, 2, "-");
    }
    auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    for (std::size_t at = 0; at < line.size(); ++at) {
        const bool starts_word =
            at == 0 || (std::isalnum(static_cast<unsigned char>(line[at - 1])) == 0 && line[at - 1] != '-');
        if (line[at] != '-' || !starts_word) {
            continue;
        }
        std::size_t end = at + 1;
        if (end < line.size() && line[end] == '-') {
            while (++end < line.size() && (letter(line[end]) || line[end] == '-')) {
            }
        } else if (end < line.size() && letter(line[end]) && (end + 1 == line.size() || !letter(line[end + 1]))) {
            ++end;
        }
        if (end > at + 1 && line[end - 1] != '-') {
            found.insert(line.substr(at, end - at));
            at = end;
        }
    }
}

// The options that the manual page's OPTIONS section describes, taken from its tags.
std::set<std::string> options_of_the_man_page()
{
    std::set<std::string> found;
    for (const std::string& tag : man_page_tags("OPTIONS")) {
        add_options_of(tag, found);
    }
    return found;
}

// A line of roff as the reader sees it: a font macro's words (joined by spaces for .B and
// .I, run together for the alternating ones such as .BI), font changes and "\-" undone.
std::string plain_text_of(const std::string& line)
{
    std::istringstream words(line);
    std::string macro;
    if (line.starts_with('.')) {
        words >> macro;
    }
    const bool alternating = macro.size() == 3;
    std::string out;
    for (std::string word; words >> word;) {
        if (!out.empty() && !alternating) {
            out += ' ';
        }
        out += word;
    }
    std::string plain;
    for (std::size_t at = 0; at < out.size(); ++at) {
        if (out.compare(at, 2, "\\f") == 0) {
            at += 2;  // and the font's letter after it
        } else if (out.compare(at, 2, "\\-") == 0) {
            plain += '-';
            ++at;
        } else if (out[at] != '"') {
            plain += out[at];
        }
    }
    return plain;
}

TEST(OptionTable, TheManPageNamesEveryOptionOfTheTableAndNoOther)
{
    std::set<std::string> table;
    for (const app::OptionRow& row : app::option_table()) {
        table.insert(std::string("--") + row.name);
        if (row.short_name != 0) {
            table.insert(std::string{'-', row.short_name});
        }
    }
    EXPECT_EQ(options_of_the_man_page(), table);
}

TEST(OptionTable, TheManPageListsEverySourceKindOfTheTableAndNoOther)
{
    std::set<std::string> table{"SOURCE"};
    for (const app::SourceKind& kind : app::source_kinds()) {
        table.insert(kind.form);
    }
    std::set<std::string> page;
    for (const std::string& tag : man_page_tags("OPTIONS")) {
        const std::string plain = plain_text_of(tag);
        if (plain.starts_with("--source=")) {
            page.insert(plain.substr(9));
        }
    }
    EXPECT_EQ(page, table);
}

TEST(OptionTable, HelpShowsEveryOptionWithItsValueNameAndHelpLine)
{
    const std::string help = app::usage_text();
    for (const app::OptionRow& row : app::option_table()) {
        std::string shown = std::string("--") + row.name;
        if (row.value_name != nullptr) {
            shown += std::string("=") + row.value_name;
        }
        // Its entry, not a mention in the synopsis ("[--interval=SECONDS]") or in another's help.
        std::size_t at = help.find(shown);
        while (at != std::string::npos && help[at + shown.size()] != ' ' && help[at + shown.size()] != '\n') {
            at = help.find(shown, at + 1);
        }
        EXPECT_NE(at, std::string::npos) << shown;
        EXPECT_NE(help.find(std::string(row.help.view().substr(0, row.help.view().find('\n')))), std::string::npos)
            << row.name;
        if (row.short_name != 0) {
            EXPECT_NE(help.find(std::string{' ', ' ', '-', row.short_name, ','}), std::string::npos) << row.name;
        }
    }
}

TEST(OptionTable, AValueNameMeansTheOptionTakesAValue)
{
    // getopt is told from the table: an option with a value name wants one, the others refuse one.
    for (const app::OptionRow& row : app::option_table()) {
        const std::string option = std::string("--") + row.name;
        const auto parsed = app::parse_command_line({option + "=x"});
        if (row.value_name == nullptr) {
            EXPECT_EQ(parsed.error, "option '" + option + "' doesn't allow an argument (see --help)");
        } else {
            EXPECT_NE(parsed.error, "option '" + option + "' doesn't allow an argument (see --help)");
            EXPECT_EQ(app::parse_command_line({option}).error,
                      "option '" + option + "' requires an argument (see --help)");
        }
    }
}

}  // namespace
