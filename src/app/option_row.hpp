// One row of the option table: the option's names, the value it takes, its help, and what it does.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.hpp"

namespace app {

// Not constexpr, so that reaching it in a constant evaluation fails the build.
void an_option_needs_a_help_line();

// A help line that cannot be left out: it has no default, and an empty one does not compile.
// Its lines are as --help shows them, '\n' between them.
class HelpText {
public:
    // Implicit, so that the table holds bare literals.
    // cppcheck-suppress noExplicitConstructor
    consteval HelpText(const char* text) : text_(text)
    {
        if (text == nullptr || *text == '\0') {
            an_option_needs_a_help_line();
        }
    }
    [[nodiscard]] std::string_view view() const { return text_; }

private:
    const char* text_;
};

// Another spelling of an option's value that --help explains on its own lines (`--card=isa`).
struct HelpForm {
    const char* value;
    HelpText help;
};

struct OptionRow {
    const char* name;
    char short_name;         // 0: long form only
    const char* value_name;  // as --help shows it; nullptr: the option takes no value
    HelpText help;
    // Applies the option; false with `error` for a bad value.
    std::function<bool(std::string_view value, ParsedCommandLine& parsed, std::string& error)> apply;
    std::vector<HelpForm> other_forms = {};
};

// Every option, in --help's order: getopt's table and --help are built from it, and a test
// holds the manual page to it, so an option is added here only.
const std::vector<OptionRow>& option_table();

// The options part of --help.
std::string options_help();

}  // namespace app
