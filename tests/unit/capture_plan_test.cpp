// How -o's pattern names the files of a headless capture, as ffmpeg's image2 does.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/capture_plan.hpp"

// Parsing comes first and can fail; expand then writes one number into the parsed pattern, so a
// pattern is read once for a whole run.
TEST(OutputPattern, NamesFilesAsImage2Does)
{
    struct Case {
        const char* pattern;
        long number;
        const char* name;
    };
    // The width is a minimum and pads with zeros even when written without the 0: %3d turns 5 into
    // 005, while 1234 under %03d keeps its four digits. A doubled percent sign comes out as one,
    // and a pattern without a number gives the same name whatever the number.
    const std::vector<Case> cases = {
        {"img%03d.png", 7, "img007.png"},
        {"img%03d.png", 1234, "img1234.png"},
        {"img%d.png", 42, "img42.png"},
        {"img%3d.png", 5, "img005.png"},
        {"%d", 0, "0"},
        {"a%%b%02d.pgm", 3, "a%b03.pgm"},
        {"plain.tif", 9, "plain.tif"},
        {"100%%.pcx", 1, "100%.pcx"},
        {"f%d.pgm", 4294967296L, "f4294967296.pgm"},  // counts past 32 bits
    };
    for (const Case& c : cases) {
        auto pattern = app::parse_output_pattern(c.pattern);
        ASSERT_TRUE(pattern) << c.pattern << ": " << pattern.error().reason;
        EXPECT_EQ(app::expand(*pattern, c.number), c.name) << c.pattern;
    }
}

TEST(OutputPattern, RefusesWhatImage2Refuses)
{
    // In turn: two numbers, a conversion other than d, a percent sign with nothing after it, a
    // width with no conversion, a hexadecimal conversion, and a width too large for an integer.
    for (const char* bad : {"a%d%d.png", "a%s.png", "a%", "a%0", "a%05x.png", "a%99999999999999999999d"}) {
        auto pattern = app::parse_output_pattern(bad);
        ASSERT_FALSE(pattern) << bad;
        EXPECT_FALSE(pattern.error().reason.empty()) << bad;
    }
}

TEST(CapturePlan, SplitsTheFolderAndTakesTheFormatFromTheExtension)
{
    struct Case {
        const char* output;
        const char* folder;
        const char* shown;
        format::PictureFormat format;
    };
    // The split is at the last slash. Without one the folder is "." but the shown name gains no
    // "./", and a file directly under the root keeps "/" as its folder. The extension is matched
    // in either case, while the name keeps the case typed.
    const std::vector<Case> cases = {
        {"shots/img%03d.PNG", "shots", "shots/img001.PNG", format::PictureFormat::png},
        {"/tmp/x%d.tif", "/tmp", "/tmp/x1.tif", format::PictureFormat::tiff},
        {"/x%d.tiff", "/", "/x1.tiff", format::PictureFormat::tiff},
        {"a%d.pgm", ".", "a1.pgm", format::PictureFormat::pgm},
        {"a/b/c%d.pcx", "a/b", "a/b/c1.pcx", format::PictureFormat::pcx},
        // Host names as typed: whatever the file system takes, no code page, no case folding.
        {"photo€%d.png", ".", "photo€1.png", format::PictureFormat::png},
        {"写真/写真%d.PGM", "写真", "写真/写真1.PGM", format::PictureFormat::pgm},
        {"a\\b%d.tif", ".", "a\\b1.tif", format::PictureFormat::tiff},
        // The folder read as image2 reads the whole pattern.
        {"100%%/img%03d.png", "100%", "100%/img001.png", format::PictureFormat::png},
        {"a%%%%b/c%d.pgm", "a%%b", "a%%b/c1.pgm", format::PictureFormat::pgm},
    };
    for (const Case& c : cases) {
        app::Options options;
        options.output = c.output;
        options.count = 2;
        auto plan = app::plan_capture(options);
        ASSERT_TRUE(plan) << c.output << ": " << plan.error().reason;
        EXPECT_EQ(plan->folder, c.folder);
        EXPECT_EQ(plan->shown_name(1), c.shown);
        EXPECT_EQ(plan->format, c.format);
    }
}

// number_of is the way back from a name to its number, and it accepts a name only if expanding
// that number would give the same name again.
TEST(CapturePlan, KnowsWhichExistingEntriesAreItsFilesExactlyAsTheyAreNamed)
{
    struct Case {
        const char* entry;
        // Empty means the entry is not one of the plan's files; it differs from 0, which is the
        // answer for a pattern without a number.
        std::optional<long> number;
    };
    struct Pattern {
        const char* output;
        std::vector<Case> cases;
    };
    // Under img%03d, 2 is written 002, so img02 and img0002 are both strangers though they read as
    // 2, and 1234 fits because it outgrows the width. The entries carry no folder, even where the
    // pattern has one.
    const std::vector<Pattern> patterns = {
        {"shots/img%03d.png",
         {{"img002.png", 2},
          {"IMG002.PNG", {}},
          {"img002.PNG", {}},
          {"img1234.png", 1234},
          {"img02.png", {}},
          {"img0002.png", {}},
          {"img002.pngx", {}},
          {"img.png", {}},
          {"img-02.png", {}},
          {"imgabc.png", {}}}},
        {"série%03d.png", {{"série002.png", 2}, {"SÉRIE002.png", {}}, {"SéRIE002.png", {}}}},
        {"frame.png", {{"frame.png", 0}, {"FRAME.png", {}}, {"frame.PNG", {}}}},
    };
    for (const Pattern& p : patterns) {
        app::Options options;
        options.output = p.output;
        auto plan = app::plan_capture(options);
        ASSERT_TRUE(plan) << plan.error().reason;
        for (const Case& c : p.cases) {
            EXPECT_EQ(plan->number_of(c.entry), c.number) << p.output << " " << c.entry;
        }
    }
}

// A plan holds one folder for the whole run, so a number has no place there; a percent sign in it
// must be doubled.
TEST(CapturePlan, RefusesAFolderImage2WouldRefuse)
{
    for (const char* output : {"d%d/x.png", "100%/x.png", "a%s/x.png"}) {
        app::Options options;
        options.output = output;
        EXPECT_FALSE(app::plan_capture(options)) << output;
    }
}

TEST(CapturePlan, AnExtensionOfAnotherFormatThanFormatIsRefused)
{
    struct Case {
        const char* output;
        format::PictureFormat format;
        const char* refusal;  // nullptr: planned in `format`
    };
    const std::vector<Case> cases = {
        {"ov.png", format::PictureFormat::tiff,
         "'ov.png' names a png file, but --format=tiff: end it in .tif or "
         ".tiff, or leave --format out"},
        {"shots/img%03d.PCX", format::PictureFormat::pgm, "'img%03d.PCX' names a pcx file, but --format=pgm"},
        {"a.tiff", format::PictureFormat::tiff, nullptr},
        {"a.TIF", format::PictureFormat::tiff, nullptr},
        // No extension of a format: --format says what the file holds.
        {"frame.dat", format::PictureFormat::png, nullptr},
        {"frame", format::PictureFormat::pcx, nullptr},
    };
    for (const Case& c : cases) {
        app::Options options;
        options.output = c.output;
        // Stands for --format being given; the tests above leave it unset and the extension
        // decides.
        options.format = c.format;
        auto plan = app::plan_capture(options);
        if (c.refusal == nullptr) {
            ASSERT_TRUE(plan) << c.output << ": " << plan.error().reason;
            EXPECT_EQ(plan->format, c.format) << c.output;
            continue;
        }
        ASSERT_FALSE(plan) << c.output;
        // rfind from position 0 finds the text only at the very start, so this is a prefix check:
        // the pcx case leaves the advice that follows unchecked.
        EXPECT_EQ(plan.error().reason.rfind(c.refusal, 0), 0U) << plan.error().reason;
    }
}
