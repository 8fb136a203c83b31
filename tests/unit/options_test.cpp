// The command line: every option's accepted forms and the one-line errors.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "app/options.hpp"

namespace {

using Action = app::ParsedCommandLine::Action;

// Lets a test write its arguments as a braced list. The program's name is not among them: the
// first string is already an option.
app::ParsedCommandLine parse(std::initializer_list<std::string> args)
{
    return app::parse_command_line(std::vector<std::string>(args));
}

// The simulated card's base defaults to 768, which is 0x300, and the source to the name "test",
// which later error messages quote.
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
    // The drive letter is given once in lower case and once in upper case; both are looked up in
    // upper case below, so the parser must fold them.
    auto parsed = parse({"--card=sim:0x304,fail-after=5", "--timing=instant", "--source=/tmp/pics", "--drive=d:/mnt/d",
                         "--drive=C:.", "--preview=none"});
    ASSERT_EQ(parsed.action, Action::run) << parsed.error;
    EXPECT_EQ(parsed.options.sim_base, 0x304);
    EXPECT_EQ(parsed.options.sim_fail_after, 5);
    EXPECT_EQ(parsed.options.timing, app::Timing::instant);
    EXPECT_EQ(parsed.options.source, "/tmp/pics");
    // at() throws when the drive is missing, which fails the test instead of adding an empty entry
    // as [] would.
    EXPECT_EQ(parsed.options.drives.at('D'), "/mnt/d");
    EXPECT_EQ(parsed.options.drives.at('C'), ".");
    EXPECT_EQ(parsed.options.preview, app::PreviewForm::none);
    EXPECT_EQ(parse({"--card=isa"}).options.card, app::CardKind::isa);
    // The base is read in decimal as well as in hexadecimal: 772 is the 0x304 used above.
    EXPECT_EQ(parse({"--card=sim:772"}).options.sim_base, 772);
}

TEST(CommandLine, CardTakesEveryFormTheHelpWrites)
{
    // fail_after is optional because 0 is a value of its own: "fail-after=0" must come back as 0,
    // not as if it had been left out.
    struct Case {
        const char* arg;
        unsigned base;
        std::optional<long> fail_after;
    };
    // The base defaults to 768 whenever it is left out, even when a colon introduces fail-after
    // directly, as in "sim:fail-after=2".
    for (const Case& c :
         {Case{"--card=sim", 768, {}}, Case{"--card=sim:0x304", 0x304, {}}, Case{"--card=sim,fail-after=5", 768, 5},
          Case{"--card=sim:772,fail-after=0", 772, 0}, Case{"--card=sim:fail-after=2", 768, 2}}) {
        auto parsed = parse({c.arg});
        ASSERT_EQ(parsed.action, Action::run) << c.arg << ": " << parsed.error;
        EXPECT_EQ(parsed.options.sim_base, c.base) << c.arg;
        EXPECT_EQ(parsed.options.sim_fail_after, c.fail_after) << c.arg;
    }
    // Ties the help to the forms tried above: a change of the card's syntax has to change both.
    EXPECT_NE(app::usage_text().find("--card=sim[:BASE][,fail-after=N]"), std::string::npos);
}

// The card's near misses mark the limits of its syntax: a base above 65535, digits followed by
// letters, a negative or empty count, a base after a comma, a colon where a comma must follow the
// base, and fail-after given twice.
TEST(CommandLine, RejectsWhatItDoesNotKnowWithOneLine)
{
    for (const char* bad :
         {"--bogus", "-x", "file", "--card=pci", "--card=sim:70000", "--card=sim:12ab", "--card=sim:fail-after=-1",
          "--card=simx", "--card=sim,0x304", "--card=sim:0x304:fail-after=5", "--card=sim,fail-after=5,fail-after=6",
          "--card=sim,fail-after=", "--timing=secam", "--preview=ascii", "--drive=C", "--drive=1:/x", "--source="}) {
        // Each bad argument is parsed alone, so no other argument can be the cause of the error.
        auto parsed = parse({bad});
        EXPECT_EQ(parsed.action, Action::error) << bad;
        EXPECT_FALSE(parsed.error.empty()) << bad;
        // Here the wording is left free, but the message must be a single line; exact texts are
        // checked in the tests further down.
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << bad;
    }
}

// --trigger needs a camera that has one, known from the line alone; --timeout any wait.
TEST(CommandLine, TriggerAndTimeout)
{
    // An accepted line has an empty error, which the loop uses to choose between the two sets of
    // checks.
    struct Case {
        std::vector<std::string> args;
        std::string error;  // empty: accepted
    };
    // The refusal names what was chosen: the default "test" when no source is given, the source as
    // written, or "the real card" when the card is isa. An input name with a space in it or an
    // empty one is refused, and so is a timeout with an exponent such as 1e3, although it is above
    // 0.
    const std::vector<Case> cases = {
        {{"--source=genicam", "--trigger=software"}, ""},
        {{"--source=genicam:cam,ExposureTime=500", "--trigger=Line1", "--timeout=30"}, ""},
        {{"--timeout=0.25"}, ""},
        {{"--trigger=software"}, "--trigger needs a camera with a trigger (genicam): test has none"},
        {{"--source=v4l2:/dev/video0", "--trigger=software"},
         "--trigger needs a camera with a trigger (genicam): v4l2:/dev/video0 has none"},
        {{"--source=rtsp://cam/x", "--trigger=Line0"},
         "--trigger needs a camera with a trigger (genicam): rtsp://cam/x has none"},
        {{"--card=isa", "--trigger=software"},
         "--trigger needs a camera with a trigger (genicam): the real card has none"},
        {{"--source=genicam", "--trigger=Line 0"}, "--trigger must be software or the camera's input, as Line0"},
        {{"--source=genicam", "--trigger="}, "--trigger must be software or the camera's input, as Line0"},
        {{"--timeout=0"}, "--timeout needs a number of seconds above 0"},
        {{"--timeout=-1"}, "--timeout needs a number of seconds above 0"},
        {{"--timeout=1e3"}, "--timeout needs a number of seconds above 0"},
    };
    for (const Case& c : cases) {
        const app::ParsedCommandLine parsed = app::parse_command_line(c.args);
        if (c.error.empty()) {
            EXPECT_EQ(parsed.action, Action::run) << c.args.back() << ": " << parsed.error;
        } else {
            EXPECT_EQ(parsed.action, Action::error) << c.args.back();
            // Only the start is compared, so a message may go on after the expected text, for
            // instance with a pointer to the help.
            EXPECT_EQ(parsed.error.substr(0, c.error.size()), c.error) << c.args.back();
        }
    }
    // 2.5 has an exact binary form, so plain equality is enough for the parsed number.
    EXPECT_EQ(parse({"--source=genicam", "--timeout=2.5", "--trigger=software"}).options.timeout, 2.5);
    EXPECT_EQ(parse({"--source=genicam", "--trigger=Line1"}).options.trigger, "Line1");
}

TEST(CommandLine, PixelsAndBayerSayWhatIsSavedAndRefuseWhatCannotBe)
{
    // The defaults of the last two members are what a line without --pixels gives, so refused
    // cases can stop after the error text.
    struct Case {
        std::vector<std::string> args;
        std::string error;  // empty: accepted
        app::PixelsKind pixels = app::PixelsKind::card;
        std::optional<frame::NativeWanted> wanted = {};
    };
    // Without --bayer a source's mosaic is demosaiced, the same result as --bayer=demosaic. A name
    // ending in .ppm counts as much as --format=ppm: both are refused for the card's grey frame
    // and accepted with --pixels=source.
    const std::vector<Case> cases = {
        {{}, ""},
        {{"--pixels=card"}, ""},
        {{"--pixels=source"}, "", app::PixelsKind::source, frame::NativeWanted{false}},
        {{"--pixels=source", "--bayer=raw"}, "", app::PixelsKind::source, frame::NativeWanted{true}},
        {{"--pixels=source", "--bayer=demosaic"}, "", app::PixelsKind::source, frame::NativeWanted{false}},
        {{"--pixels=source", "--format=ppm"}, "", app::PixelsKind::source, frame::NativeWanted{false}},
        {{"--pixels=source", "-o", "x.ppm"}, "", app::PixelsKind::source, frame::NativeWanted{false}},
        {{"--pixels=native"}, "--pixels must be card or source (see --help)"},
        {{"--pixels=source", "--bayer=rggb"}, "--bayer must be demosaic or raw (see --help)"},
        {{"--bayer=raw"}, "--bayer goes with --pixels=source (see --help)"},
        {{"--pixels=source", "--card=isa"},
         "--pixels=source needs the simulated card: the real card has only its own 512 x 256 frame"},
        {{"--format=ppm"},
         "ppm files cannot hold 8-bit grey pictures (pcx, png, tiff or pgm can): the card's frame "
         "needs another format, or --pixels=source"},
        {{"-o", "x.ppm"},
         "ppm files cannot hold 8-bit grey pictures (pcx, png, tiff or pgm can): the card's frame "
         "needs another format, or --pixels=source"},
        {{"-o", "-", "--format=ppm"},
         "ppm files cannot hold 8-bit grey pictures (pcx, png, tiff or pgm can): the "
         "card's frame needs another format, or --pixels=source"},
    };
    for (const Case& c : cases) {
        // front() must not be called on an empty vector, and the first case has no arguments at
        // all.
        const std::string what = c.args.empty() ? "no option" : c.args.front() + " ...";
        auto parsed = app::parse_command_line(c.args);
        if (!c.error.empty()) {
            EXPECT_EQ(parsed.action, Action::error) << what;
            EXPECT_EQ(parsed.error, c.error) << what;
            // After an error the options are not looked at.
            continue;
        }
        ASSERT_EQ(parsed.action, Action::run) << what << ": " << parsed.error;
        EXPECT_EQ(parsed.options.pixels, c.pixels) << what;
        // native_wanted() turns the parsed options into the request for a source's own pixels; it
        // is empty for the card's frame and set only with --pixels=source.
        const std::optional<frame::NativeWanted> wanted = app::native_wanted(parsed.options);
        // This has to be an ASSERT: the next lines read both optionals, and c.wanted would be
        // empty if only one were set.
        ASSERT_EQ(wanted.has_value(), c.wanted.has_value()) << what;
        if (wanted) {
            EXPECT_EQ(wanted->bayer_raw, c.wanted->bayer_raw) << what;
        }
    }
}

// The separate form must give the same values as the form with "=", including a card description
// with its own colon.
TEST(CommandLine, AValueMayFollowAsTheNextArgument)
{
    auto parsed = parse({"--source", "/tmp/clip.mp4", "--timing", "instant", "--card", "sim:0x310"});
    ASSERT_EQ(parsed.action, Action::run) << parsed.error;
    EXPECT_EQ(parsed.options.source, "/tmp/clip.mp4");
    EXPECT_EQ(parsed.options.timing, app::Timing::instant);
    EXPECT_EQ(parsed.options.sim_base, 0x310);
    // A value that looks like an option is still the value.
    EXPECT_EQ(parse({"--source", "--help"}).options.source, "--help");
}

// The texts are compared whole. A long option is quoted without its value, so "--frobnicate=3" is
// reported as '--frobnicate', while a short one is named by its letter alone.
TEST(CommandLine, ErrorsReadLikeGetopts)
{
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"--frobnicate"}, "unrecognized option '--frobnicate' (see --help)"},
        {{"--frobnicate=3"}, "unrecognized option '--frobnicate' (see --help)"},
        {{"-x"}, "invalid option -- 'x' (see --help)"},
        {{"--source"}, "option '--source' requires an argument (see --help)"},
        {{"--version=2"}, "option '--version' doesn't allow an argument (see --help)"},
        {{"--timing=pal", "clip.mp4"}, "unexpected argument 'clip.mp4' (see --help)"},
        // After "--" nothing is an option, and framegrab takes no operands.
        {{"--", "--help"}, "unexpected argument '--help' (see --help)"},
    };
    for (const Case& c : cases) {
        auto parsed = app::parse_command_line(c.args);
        EXPECT_EQ(parsed.action, Action::error) << c.args[0];
        EXPECT_EQ(parsed.error, c.error) << c.args[0];
    }
}

// Each --card starts again from the defaults instead of adding to the one before: the second "sim"
// drops both the 0x304 and the count of 5.
TEST(CommandLine, ALaterCardReplacesAnEarlierOneWhole)
{
    auto parsed = parse({"--card=sim:0x304,fail-after=5", "--card=sim"});
    ASSERT_EQ(parsed.action, Action::run) << parsed.error;
    EXPECT_EQ(parsed.options.sim_base, 768);
    EXPECT_FALSE(parsed.options.sim_fail_after.has_value());
    parsed = parse({"--card=isa", "--card=sim:fail-after=2"});
    EXPECT_EQ(parsed.options.card, app::CardKind::sim);
    EXPECT_EQ(parsed.options.sim_fail_after, 2);
    parsed = parse({"--card=sim:0x304", "--card=isa"});
    EXPECT_EQ(parsed.options.card, app::CardKind::isa);
    // The base goes back to 768 even though the last card is isa.
    EXPECT_EQ(parsed.options.sim_base, 768);
}

// Help and version cannot be answered as soon as they are met: an error later on the line, as in
// "--help --bogus", still wins, so the whole line has to be read first. Between the two the first
// one counts, also within a cluster: -hV is help and -Vh is version.
TEST(CommandLine, AnErrorWinsOverHelpAndVersionAndTheFirstOfThemIsAnswered)
{
    struct Case {
        std::vector<std::string> args;
        Action action;
    };
    for (const Case& c :
         {Case{{"--timing=pal", "--help"}, Action::help}, Case{{"--help", "--timing=pal"}, Action::help},
          Case{{"--version"}, Action::version}, Case{{"-V"}, Action::version}, Case{{"-hV"}, Action::help},
          Case{{"-Vh"}, Action::version}, Case{{"--version", "--help"}, Action::version},
          Case{{"--help", "-V"}, Action::help}, Case{{"--card=isa", "--monitor=window", "--help"}, Action::help},
          Case{{"--bogus", "-h"}, Action::error}, Case{{"--bogus", "--version"}, Action::error},
          Case{{"--help", "--bogus"}, Action::error}, Case{{"--timing=bogus", "--help"}, Action::error},
          Case{{"--version", "stray"}, Action::error}, Case{{"--help", "--source"}, Action::error}}) {
        // Joins the arguments so that a failure shows the whole line, since several cases start
        // with the same option.
        std::string line;
        for (const auto& a : c.args) {
            line += a + " ";
        }
        EXPECT_EQ(app::parse_command_line(c.args).action, c.action) << line;
    }
}

// The refusal does not depend on order: --drive before -o is refused too. It follows the last
// value given, so --monitor=window followed by --monitor=none is accepted.
TEST(CommandLine, WithOTheOptionsOnlyTheScreensUseAreRefusedSayingWhy)
{
    struct Case {
        std::vector<std::string> args;
        const char* refusal;  // nullptr: accepted
    };
    // --preview=auto is refused because it was written out, although the preview is automatic when
    // the option is absent; the parser must therefore tell an option given from one left at its
    // default.
    const std::vector<Case> cases = {
        {{"-o", "x.png", "--monitor=window"}, "-o opens no window: --monitor=window is the control monitor"},
        {{"-o", "x.png", "--preview=window"}, "-o shows no preview: --preview is for M and B"},
        {{"-o", "x.png", "--preview", "sixel"}, "-o shows no preview"},
        {{"-o", "x.png", "--preview=auto"}, "-o shows no preview"},
        {{"--drive=D:/srv", "-o", "x.png"}, "-o takes host paths: --drive's DOS drives are for U and A"},
        // What -o does anyway, asked for in so many words.
        {{"-o", "x.png", "--preview=none", "--monitor=none"}, nullptr},
        {{"-o", "x.png", "--monitor=window", "--monitor=none"}, nullptr},
        // The screens take them all.
        {{"--monitor=window", "--preview=window", "--drive=D:/srv"}, nullptr},
    };
    for (const Case& c : cases) {
        const app::ParsedCommandLine parsed = app::parse_command_line(c.args);
        if (c.refusal == nullptr) {
            // The failure messages name args[2], so every case here needs at least three
            // arguments; a shorter one would read past the end.
            EXPECT_EQ(parsed.action, Action::run) << c.args[2] << ": " << parsed.error;
            continue;
        }
        EXPECT_EQ(parsed.action, Action::error) << c.args[2];
        // rfind() with position 0 can match only at the very start, so this asks whether the error
        // begins with the refusal. The text between it and the closing hint is left free.
        EXPECT_EQ(parsed.error.rfind(c.refusal, 0), 0U) << parsed.error;
        EXPECT_TRUE(parsed.error.ends_with(" (see --help)")) << parsed.error;
    }
}

TEST(CommandLine, EveryParseStartsAfresh)
{
    // getopt keeps its place between calls; a second parse must not start where the first ended.
    EXPECT_EQ(parse({"--timing=instant", "--preview=none"}).options.preview, app::PreviewForm::none);
    // A place kept from the two-argument line before would lie past this single argument, and the
    // preview would stay automatic.
    EXPECT_EQ(parse({"--preview=blocks"}).options.preview, app::PreviewForm::blocks);
}

TEST(CommandLine, HelpListsTheKeysAndTheExitStatus)
{
    const std::string help = app::usage_text();
    // The line break and two spaces before each letter match an entry of the key list, not the
    // same capital somewhere in a sentence.
    for (const char* key : {"G ", "M ", "B ", "U ", "A ", "C ", "Q "}) {
        EXPECT_NE(help.find(std::string("\n  ") + key), std::string::npos) << key;
    }
    EXPECT_NE(help.find("1 for a machine that cannot be used"), std::string::npos);
    EXPECT_NE(help.find("2 for a bad command line"), std::string::npos);
}

// A listing still comes back as Action::run, with options.listing telling which one. Asking twice
// for the same listing is accepted; asking for both kinds is an error.
TEST(CommandLine, AListingIsARunOfItsOwn)
{
    struct Case {
        std::vector<std::string> args;
        app::Listing listing;
        bool json;
        std::string error;  // empty: accepted
    };
    // Refused cases leave the listing empty and json false only to fill the members: the loop does
    // not compare them. With "-n 3" the message names the whole group of options that need -o, not
    // just the one given.
    for (const Case& c : {
             Case{{"--list-sources"}, app::Listing::sources, false, ""},
             Case{{"--list-settings", "--json", "--source=clip.mp4"}, app::Listing::settings, true, ""},
             Case{{"--list-sources", "--list-sources"}, app::Listing::sources, false, ""},
             Case{{"--list-sources", "--list-settings"},
                  {},
                  false,
                  "--list-sources and --list-settings go one at a time (see --help)"},
             Case{{"--list-settings", "-o", "x.png"},
                  {},
                  false,
                  "--list-sources and --list-settings list and exit: they go without -o (see --help)"},
             Case{{"--json"}, {}, false, "--json goes with --list-sources or --list-settings (see --help)"},
             Case{{"--list-sources", "-n", "3"},
                  {},
                  false,
                  "-n, --interval, --start-number, -y, --metadata and -q go with -o (see --help)"},
         }) {
        const auto parsed = app::parse_command_line(c.args);
        if (c.error.empty()) {
            // Stops at the first accepted case that fails to parse, because its options would not
            // be worth comparing.
            ASSERT_EQ(parsed.action, Action::run) << parsed.error;
            EXPECT_EQ(parsed.options.listing, c.listing);
            EXPECT_EQ(parsed.options.json, c.json);
        } else {
            EXPECT_EQ(parsed.action, Action::error) << c.args.front();
            EXPECT_EQ(parsed.error, c.error);
        }
    }
}

}  // namespace
