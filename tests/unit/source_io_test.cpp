// What a source lets FFmpeg's demuxers open on its behalf: the rule for a nested file by
// its name, and hostile playlists refused for a plain path or held to the rule and bounds.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frame/geometry.hpp"
#include "media/media_decoder.hpp"
#include "media/source_io.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

TEST(OpenPolicy, ANestedFileMustBeALocalPathInsideTheSourcesFolder)
{
    TempDir dir;
    fs::create_directory(dir.path() / "clips");
    // The folder of this playlist, clips, is the boundary; other.ts lies one level above it.
    std::ofstream(dir.path() / "clips" / "a.m3u8") << "#EXTM3U\n";
    std::ofstream(dir.path() / "clips" / "seg.ts") << "x";
    std::ofstream(dir.path() / "other.ts") << "x";
    fs::create_symlink(dir.path() / "other.ts", dir.path() / "clips" / "link.ts");
    const media::OpenPolicy policy = media::OpenPolicy::local_file((dir.path() / "clips" / "a.m3u8").string());
    // Resolved first, because the temporary directory may itself be reached through a link and the
    // policy's answers are compared as resolved paths.
    const std::string clips = fs::canonical(dir.path() / "clips").string();

    struct Case {
        std::string url;
        std::string path;  // empty: refused
        std::string why;   // part of the reason
    };
    // The folder sub is never created, yet sub/../seg.ts must come out as seg.ts. A bare seg.ts is
    // refused although the file exists in clips: only an absolute path, with or without file:, is
    // accepted.
    const std::vector<Case> cases = {
        {clips + "/seg.ts", clips + "/seg.ts", ""},
        {"file:" + clips + "/seg.ts", clips + "/seg.ts", ""},
        {"file:" + clips + "/sub/../seg.ts", clips + "/seg.ts", ""},
        {"seg.ts", "", "not a local file"},
        {"http://example.com/seg.ts", "", "not a local file"},
        {"subfile,,start,0,end,10,," + clips + "/seg.ts", "", "not a local file"},
        {"/dev/zero", "", "outside " + clips},
        {"file:" + clips + "/../other.ts", "", "outside"},
        {clips + "/link.ts", "", "outside"},  // a link inside that leads out
    };
    for (const Case& c : cases) {
        const base::Result<std::string> path = policy.nested_path(c.url);
        EXPECT_EQ(path.has_value(), !c.path.empty()) << c.url;
        if (path) {
            EXPECT_EQ(*path, c.path) << c.url;
        } else {
            // A search finds the wanted words anywhere in the reason, so the rest of the message
            // may change freely.
            EXPECT_NE(path.error().reason.find(c.why), std::string::npos) << c.url << ": " << path.error().reason;
        }
    }
}

TEST(OpenPolicy, OnlyARegularFileIsOpenedAndNeverWaitedOn)
{
    TempDir dir;
    std::ofstream(dir.path() / "file") << "x";
    // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang the
    // test here.
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    for (const auto& [path, fine] : std::vector<std::pair<std::string, bool>>{
             {(dir.path() / "file").string(), true},
             {(dir.path() / "fifo").string(), false},
             {"/dev/zero", false},
             {dir.str(), false},
             {(dir.path() / "missing").string(), false},
         }) {
        const base::Result<int> fd = media::open_regular_file(path);
        EXPECT_EQ(fd.has_value(), fine) << path << ": " << (fd ? "" : fd.error().reason);
        // On success the descriptor belongs to the caller, who has to close it.
        if (fd) {
            ::close(*fd);
        }
    }
}

// Small hostile playlists, each made here. Refused for a plain path, and held to the rule
// and bounds when lists are let through: every one ends quickly, none hangs or grows.
struct Hostile {
    // Serves as the file's name on disk and, with its dots replaced, as the test's name. Lists
    // that refer to themselves repeat it in their text, so the two must agree.
    std::string name;
    std::string text;
    std::string list;  // the demuxer's name
    std::string held;  // part of the reason when lists are let through
};

// GoogleTest prints a parameter into each case's name, and ctest's: by its file name,
// rather than the struct's raw bytes.
void PrintTo(const Hostile& hostile, std::ostream* out)
{
    *out << hostile.name;
}

// Each test gets its own folder holding the playlist and both traps, whichever of them the list
// names.
class HostileList : public ::testing::TestWithParam<Hostile> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::mkfifo((dir.path() / "fifo.ts").c_str(), 0600), 0);
        // The link lies inside the folder but leads to a device that never ends, so a check of the
        // name alone would let it pass.
        fs::create_symlink("/dev/zero", dir.path() / "zero.ts");
        // The temporary stream closes at the end of the statement, so the playlist is complete on
        // disk before a test opens it.
        std::ofstream(dir.path() / GetParam().name) << GetParam().text;
    }
    std::string path() const { return (dir.path() / GetParam().name).string(); }
    TempDir dir;
};

TEST_P(HostileList, IsRefusedForAPlainPathWithItsReason)
{
    auto decoder = media::MediaDecoder::open(path(), 512, 256);
    ASSERT_FALSE(decoder);
    // The whole message is compared, so any rewording in the decoder has to be repeated here.
    EXPECT_EQ(decoder.error().reason,
              path() + ": a list of other files to read (" + GetParam().list + "), not a picture or a video");
}

TEST_P(HostileList, IsHeldToTheRuleWhenListsAreLetThrough)
{
    media::OpenPolicy policy = media::OpenPolicy::local_file(path());
    // Letting lists through must be asked for; the test above opens the same files by plain path
    // and is refused.
    policy.lists_of_files = true;
    auto decoder = media::MediaDecoder::open(policy, 512, 256);
    ASSERT_FALSE(decoder);
    const std::string& error = decoder.error().reason;
    // rfind from position 0 can match only at the start, so the message must begin with the
    // playlist's path.
    EXPECT_EQ(error.rfind(path() + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().held), std::string::npos) << error;
}

// Ends right after the #EXTINF line, so whatever is appended must begin with the segment's name.
// The #EXT-X-ENDLIST that follows it marks the list as finished; without it a player treats the
// list as live and reloads it.
const std::string kSegment = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n";

// Each list meets a different barrier: self.m3u8 names itself and runs into the bound on files,
// fifo.ts is inside the folder but not a regular file, zero.ts resolves to a place outside, and
// self.ffconcat must be refused with a reason that names concat.
INSTANTIATE_TEST_SUITE_P(
    Playlists, HostileList,
    ::testing::Values(Hostile{"self.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nself.m3u8\n", "hls", "files"},
                      Hostile{"fifo.m3u8", kSegment + "fifo.ts\n#EXT-X-ENDLIST\n", "hls", "not a regular file"},
                      Hostile{"zero.m3u8", kSegment + "zero.ts\n#EXT-X-ENDLIST\n", "hls", "outside"},
                      Hostile{"self.ffconcat", "ffconcat version 1.0\nfile self.ffconcat\n", "concat", "(concat)"}),
    [](const ::testing::TestParamInfo<Hostile>& info) {
        // GoogleTest allows no dots in a test name, so self.m3u8 becomes self_m3u8.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

// The counterpart to the refusals: a rule so strict that it blocked a list's own neighbours would
// pass those tests and fail here.
TEST(HostileListNeighbour, APlaylistLetThroughStillPlaysItsOwnSegments)
{
    TempDir dir;
    // Input comes from /dev/null so that ffmpeg cannot read from the terminal the tests run in.
    const std::string make =
        "ffmpeg -v error -f lavfi -i color=gray:size=64x32 -frames:v 25 -c:v mpeg2video -f mpegts " +
        (dir.path() / "seg.ts").string() + " </dev/null";
    // A missing ffmpeg also ends here, and the test is skipped rather than failed.
    if (std::system(make.c_str()) != 0) {
        GTEST_SKIP() << "ffmpeg could not make the segment";
    }
    std::ofstream(dir.path() / "list.m3u8") << kSegment << "seg.ts\n#EXT-X-ENDLIST\n";
    media::OpenPolicy policy = media::OpenPolicy::local_file((dir.path() / "list.m3u8").string());
    policy.lists_of_files = true;
    auto decoder = media::MediaDecoder::open(policy, 512, 256);
    ASSERT_TRUE(decoder) << decoder.error().reason;
    std::vector<std::uint8_t> picture(frame::kFrameBytes);
    auto step = (*decoder)->next(picture);
    ASSERT_TRUE(step) << step.error().reason;
    ASSERT_EQ(*step, media::MediaDecoder::Step::picture);
    // The segment is plain mid grey, about 128. Lossy coding and conversion may shift it a little,
    // so 124 to 132 passes.
    EXPECT_NEAR(picture[0], 128, 4);
}

}  // namespace
