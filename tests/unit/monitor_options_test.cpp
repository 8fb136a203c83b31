// The window options: --monitor and --preview=window, and the real card's own monitor.
#include <gtest/gtest.h>

#include "app/options.hpp"
#include "host/terminal/screen/caption_line.hpp"

namespace {

using Action = app::ParsedCommandLine::Action;

// Parses short argument lists and checks which monitor and preview they select, then checks which
// terminal names are taken to accept a window title. The parsing tests share one helper that turns
// a braced list into the vector the parser takes.
app::ParsedCommandLine parse(std::initializer_list<std::string> args)
{
    return app::parse_command_line(std::vector<std::string>(args));
}

TEST(WindowOptions, MonitorAndPreviewWindow)
{
    EXPECT_EQ(parse({}).options.monitor, app::MonitorKind::none);
    EXPECT_EQ(parse({"--monitor=window"}).options.monitor, app::MonitorKind::window);
    // When the same option is given twice, the later value wins.
    EXPECT_EQ(parse({"--monitor=window", "--monitor=none"}).options.monitor, app::MonitorKind::none);
    EXPECT_EQ(parse({"--preview=window"}).options.preview, app::PreviewForm::window);
    EXPECT_EQ(parse({"--monitor=screen"}).action, Action::error);
    EXPECT_EQ(parse({"--card=isa", "--monitor=none"}).action, Action::run);
}

TEST(WindowOptions, TheRealCardHasItsOwnMonitor)
{
    // Both orders are tried because the conflict must be found whichever of the two options is
    // read first.
    for (auto args : {std::initializer_list<std::string>{"--card=isa", "--monitor=window"},
                      std::initializer_list<std::string>{"--monitor=window", "--card=isa"}}) {
        auto parsed = parse(args);
        EXPECT_EQ(parsed.action, Action::error);
        EXPECT_EQ(parsed.error, "--monitor=window needs the simulated card: the real card has its own monitor");
    }
}

TEST(CaptionTitle, TerminalsKnownToTakeATitle)
{
    for (const char* term : {"xterm", "xterm-256color", "screen", "tmux-256color", "xterm-kitty", "rxvt-unicode"}) {
        EXPECT_TRUE(host::terminal::title_by_osc2(term)) << term;
    }
    // An empty name counts as a terminal that takes no title.
    for (const char* term : {"linux", "vt100", "dumb", ""}) {
        EXPECT_FALSE(host::terminal::title_by_osc2(term)) << term;
    }
}

}  // namespace
