// The colour depth of block pictures, from what the environment, terminfo and chafa say.
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/terminal/pictures/colour_depth.hpp"

namespace {

using host::terminal::choose_colour_depth;
using host::terminal::ColourDepth;

// "truecolor" or "24bit" in COLORTERM wins outright, even over 8 terminfo colours; another value,
// such as "yes", counts for nothing. Otherwise the smaller depth is taken: 256 from terminfo with
// truecolor from chafa gives indexed256. A terminfo count of -1 or 2 means no colours at all,
// whatever chafa says.
TEST(ColourDepth, ColortermFirstThenTheFewerOfTerminfoAndChafa)
{
    struct Case {
        const char* colorterm;
        int terminfo_colours;
        ColourDepth chafa;
        ColourDepth chosen;
    };
    for (Case c : {
             Case{"truecolor", 8, ColourDepth::indexed8, ColourDepth::truecolor},
             Case{"24bit", -1, ColourDepth::none, ColourDepth::truecolor},
             Case{"", 1 << 24, ColourDepth::truecolor, ColourDepth::truecolor},  // xterm-direct
             Case{"", 256, ColourDepth::truecolor, ColourDepth::indexed256},     // xterm-256color
             Case{"", 8, ColourDepth::indexed16, ColourDepth::indexed8},         // linux
             Case{"", 16, ColourDepth::indexed16, ColourDepth::indexed16},
             Case{"", -1, ColourDepth::truecolor, ColourDepth::none},  // vt100: no colours
             Case{"", 2, ColourDepth::truecolor, ColourDepth::none},
             Case{"", 256, ColourDepth::indexed8, ColourDepth::indexed8},  // chafa knows the terminal better
             Case{"yes", 256, ColourDepth::truecolor, ColourDepth::indexed256},
         }) {
        EXPECT_EQ(choose_colour_depth(c.colorterm, c.terminfo_colours, c.chafa), c.chosen)
            << c.colorterm << " " << c.terminfo_colours;
    }
}

// Sets environment variables for one test and puts them back after it.
class Environment : public testing::Test {
protected:
    // Changes one variable, or removes it when value is null, after noting what it held. Tests
    // must go through this method, since TearDown restores only what was noted here.
    void set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // The text is copied because a later setenv may overwrite or free what getenv returned.
        // nullopt keeps "was not set" apart from "was set but empty".
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    void TearDown() override
    {
        // Newest first, because a name may be saved several times. TERM is set four times below:
        // the later entries hold the test's own values, and the first, restored last, brings back
        // the value from before the test.
        std::for_each(saved_.rbegin(), saved_.rend(), [](const auto& entry) {
            if (entry.second) {
                setenv(entry.first.c_str(), entry.second->c_str(), 1);
            } else {
                unsetenv(entry.first.c_str());
            }
        });
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(Environment, TheInstalledDescriptionsGiveTheDepth)
{
    struct Case {
        const char* term;
        const char* colorterm;
        ColourDepth depth;
    };
    // These variables tell which terminal runs the tests; they are removed so that it cannot
    // influence the answer.
    for (const char* name : {"KITTY_WINDOW_ID", "VTE_VERSION", "TERM_PROGRAM", "KONSOLE_VERSION"}) {
        set(name, nullptr);
    }
    // A null COLORTERM is unset rather than left alone, or a truecolor value inherited from the
    // developer's terminal would decide the first three cases.
    for (Case c : {Case{"linux", nullptr, ColourDepth::indexed8}, Case{"vt100", nullptr, ColourDepth::none},
                   Case{"xterm-256color", nullptr, ColourDepth::indexed256},
                   Case{"xterm-256color", "truecolor", ColourDepth::truecolor}}) {
        set("TERM", c.term);
        set("COLORTERM", c.colorterm);
        EXPECT_EQ(host::terminal::detect_colour_depth(), c.depth) << c.term;
    }
}

}  // namespace
