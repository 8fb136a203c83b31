// The simulated card's timings: each taken by its name, followed by the card at its period,
// and named by the caption in the screens' words; any other name refused, naming them.
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/caption_setup.hpp"
#include "app/options.hpp"

namespace {

using namespace std::chrono_literals;

TEST(TimingTable, EachTimingByItsNameWithItsPeriodAndCaption)
{
    struct Case {
        const char* name;
        app::Timing timing;
        std::chrono::nanoseconds period;
        const char* caption;
    };
    const Case cases[] = {
        {"pal", app::Timing::pal, 40ms, "carte simulée en 0x300, PAL 25 images/s"},
        {"ntsc", app::Timing::ntsc, 33'366'667ns, "carte simulée en 0x300, NTSC 29,97 images/s"},
        {"instant", app::Timing::instant, 0ns, "carte simulée en 0x300, sans attente vidéo"},
    };
    for (const Case& c : cases) {
        const auto parsed = app::parse_command_line({std::string("--timing=") + c.name});
        ASSERT_EQ(parsed.action, app::ParsedCommandLine::Action::run) << c.name;
        EXPECT_EQ(parsed.options.timing, c.timing) << c.name;
        EXPECT_EQ(app::timing_row(c.timing).video.period, c.period) << c.name;
        EXPECT_EQ(app::card_caption(parsed.options, settings::RunState{}, nullptr), c.caption) << c.name;
    }
    EXPECT_EQ(app::timing_table().size(), std::size(cases));
}

TEST(TimingTable, AnotherNameIsRefusedNamingEveryTiming)
{
    for (const char* name : {"secam", "PAL", ""}) {
        EXPECT_EQ(app::parse_command_line({std::string("--timing=") + name}).error,
                  "--timing must be pal, ntsc or instant (see --help)")
            << name;
    }
}

}  // namespace
