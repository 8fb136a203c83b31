// The command line: every option's accepted forms and the one-line errors.
#include <gtest/gtest.h>

#include "app/options.hpp"

namespace {

using Action = app::ParsedCommandLine::Action;

app::ParsedCommandLine parse(std::initializer_list<std::string> args)
{
    return app::parse_command_line(std::vector<std::string>(args));
}

TEST(CommandLine, NoOptionRunsTheSimulatedCardWithItsDefaults)
{
    auto parsed = parse({});
    ASSERT_EQ(parsed.action, Action::run);
    EXPECT_EQ(parsed.options.card, app::CardKind::sim);
    EXPECT_EQ(parsed.options.sim_base, 768);
    EXPECT_EQ(parsed.options.source, "test");
    EXPECT_EQ(parsed.options.timing, app::Timing::pal);
    EXPECT_EQ(parsed.options.preview, app::PreviewForm::automatic);
    EXPECT_TRUE(parsed.options.drives.empty());
}

TEST(CommandLine, AcceptsEveryMachineOption)
{
    auto parsed = parse({"--card=sim:0x304,fail-after=5", "--timing=instant", "--source=/tmp/pics", "--drive=d:/mnt/d",
                         "--drive=C:.", "--preview=none"});
    ASSERT_EQ(parsed.action, Action::run) << parsed.error;
    EXPECT_EQ(parsed.options.sim_base, 0x304);
    EXPECT_EQ(parsed.options.sim_fail_after, 5);
    EXPECT_EQ(parsed.options.timing, app::Timing::instant);
    EXPECT_EQ(parsed.options.source, "/tmp/pics");
    EXPECT_EQ(parsed.options.drives.at('D'), "/mnt/d");
    EXPECT_EQ(parsed.options.drives.at('C'), ".");
    EXPECT_EQ(parsed.options.preview, app::PreviewForm::none);
    EXPECT_EQ(parse({"--card=isa"}).options.card, app::CardKind::isa);
    EXPECT_EQ(parse({"--card=sim:772"}).options.sim_base, 772);
}

TEST(CommandLine, RejectsWhatItDoesNotKnowWithOneLine)
{
    for (const char* bad :
         {"--bogus", "-x", "file", "--card=pci", "--card=sim:70000", "--card=sim:12ab", "--card=sim:fail-after=-1",
          "--timing=secam", "--preview=ascii", "--drive=C", "--drive=1:/x", "--source="}) {
        auto parsed = parse({bad});
        EXPECT_EQ(parsed.action, Action::error) << bad;
        EXPECT_FALSE(parsed.error.empty()) << bad;
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << bad;
    }
}

TEST(CommandLine, HelpAndVersionWinOverTheRest)
{
    EXPECT_EQ(parse({"--timing=pal", "--help"}).action, Action::help);
    EXPECT_EQ(parse({"--version"}).action, Action::version);
}

}  // namespace
