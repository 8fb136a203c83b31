// What --source names: the row of the source table each source matches, what none
// matches, and the settings refused before anything is opened.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/source_kinds.hpp"
#include "app/source_setup.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// A folder to stand in, so that sources can be written as relative paths.
class InFolder {
public:
    // dir_ is declared before before_, so the folder is made first, then the old working directory
    // is noted, and only then does the body step in.
    InFolder() : before_(fs::current_path()) { fs::current_path(dir_.path()); }
    // The body runs before the members are destroyed, so the process has already left the folder
    // when dir_ goes.
    ~InFolder() { fs::current_path(before_); }
    // The working directory belongs to the whole process, and a copy would set it back a second
    // time.
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    fs::path before_;
};

TEST(SourceKinds, EachSourceIsTheKindItsNamePrefixOrPathSays)
{
    InFolder here;
    // Each unnamed stream closes at the end of its statement, so the file is complete before any
    // source is looked up.
    std::ofstream("clip.pgm") << "P5\n1 1\n255\n";
    fs::create_directory("pics");
    std::ofstream("gst:x") << "P5\n1 1\n255\n";  // a path that holds a colon
    fs::create_directory("http:");
    std::ofstream("http:/clip.pgm") << "P5\n1 1\n255\n";
    std::ofstream("test") << "P5\n1 1\n255\n";
    std::ofstream("genicam:x") << "P5\n1 1\n255\n";
    struct Case {
        const char* source;
        const char* kind;
    };
    const Case cases[] = {
        {"test", "test"},  // the chart, although a file has that name
        {"clip.pgm", "a file"},
        {"gst:x", "a file"},
        {"http:/clip.pgm", "a file"},
        {"pics", "a folder"},
        {"http:", "a folder"},
        {"genicam", "genicam"},
        {"genicam:cam,Gain=2", "genicam"},
        {"genicam,Gain=2", "genicam"},
        {"genicam:x", "genicam"},  // a known kind wins over a file
        {"v4l2:/dev/video0", "v4l2:"},
        {"rtsp://camera.lab/stream1", "rtsp://"},
        {"http://127.0.0.1:8080/clip.mp4", "http://"},
        {"https://example.com/live", "https://"},
        {"udp://127.0.0.1:1234", "udp://"},
        {"srt://127.0.0.1:9000", "srt://"},
    };
    for (const Case& c : cases) {
        auto kind = app::source_kind_of(c.source);
        // A failed ASSERT leaves the whole test, so the kind is never dereferenced when there is
        // none.
        ASSERT_TRUE(kind) << c.source << ": " << kind.error().reason;
        // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
        EXPECT_STREQ((*kind)->name, c.kind) << c.source;
    }
}

TEST(SourceKinds, WhatNoKindNamesIsRefusedWithTheReason)
{
    // The files of the test above are not made here, so "http:/clip.pgm", a file there, is a
    // missing path now.
    InFolder here;
    struct Case {
        const char* source;
        const char* reason;
    };
    const Case cases[] = {
        {"gstreamer:x", "gstreamer:x: unknown source kind \"gstreamer\" (the kinds are test, a file, a folder, "
                        "genicam, v4l2:, a V4L2 device, rtsp://, http://, https://, udp://, srt://)"},
        {"ftp://127.0.0.1/clip.mp4", "ftp://127.0.0.1/clip.mp4: ftp is not a kind of stream framegrab opens "
                                     "(rtsp, http, https, udp, srt where the libraries have them)"},
        // A kind's own name, written otherwise than the kind is, is a path that is not there.
        {"http:/clip.pgm", "http:/clip.pgm: No such file or directory"},
        {"v4l2", "v4l2: No such file or directory"},
        {"12:30.png", "12:30.png: No such file or directory"},
        {"./gst:x", "./gst:x: No such file or directory"},
        {"/dev/null", "/dev/null: not a regular file or a folder"},
    };
    for (const Case& c : cases) {
        auto kind = app::source_kind_of(c.source);
        ASSERT_FALSE(kind) << c.source;
        // The whole text is compared, so a kind added to the list, renamed or moved changes the
        // reason expected for "gstreamer:x".
        EXPECT_EQ(kind.error().reason, c.reason);
    }
}

TEST(SourceKinds, SettingsAreReadBeforeAnythingIsOpened)
{
    struct Case {
        const char* source;
        const char* reason;
    };
    // The camera and the device need not exist, as the reasons expected concern only the text.
    // "=2" has its equals sign but no name before it, and "v4l2:,input_format=gray" is refused for
    // the empty device although its setting is well formed.
    const Case cases[] = {
        {"genicam:cam,Gain", "a camera setting is written Feature=Value, not \"Gain\""},
        {"genicam,=2", "a camera setting is written Feature=Value, not \"=2\""},
        {"v4l2:/dev/video0,input_format", "a device setting is written name=value, not \"input_format\""},
        {"v4l2:", "v4l2: needs the device, as in v4l2:/dev/video0"},
        {"v4l2:,input_format=gray", "v4l2: needs the device, as in v4l2:/dev/video0"},
    };
    // Outside the loop, so that it outlives every source opened with a reference to it.
    const machine::SteadyClock clock;
    for (const Case& c : cases) {
        auto source = app::open_source(c.source, machine::VideoTiming::instant(), clock);
        ASSERT_FALSE(source) << c.source;
        // open_source puts its own words before the reason: "v4l2:" gives "cannot use the source
        // v4l2:: v4l2: needs the device, as in v4l2:/dev/video0".
        EXPECT_EQ(source.error().reason, std::string("cannot use the source ") + c.source + ": " + c.reason);
    }
}

}  // namespace
