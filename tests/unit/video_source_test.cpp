// The simulated card's sources through FFmpeg's libraries: videos decoded ahead and
// looping, folders refused by name, and what is refused before it is read.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "machine/grabber/video_file.hpp"
#include "machine/grabber/video_source.hpp"
#include "source_opening.hpp"
#include "temp_dir.hpp"

namespace {

using Picture = std::vector<std::uint8_t>;

// Several binary PGM pictures one after the other are a video to the libraries: each
// picture is one flat grey level.
void write_pgm_video(const std::filesystem::path& path, const std::vector<std::uint8_t>& levels)
{
    std::ofstream out(path, std::ios::binary);
    for (std::uint8_t level : levels) {
        out << "P5\n16 8\n255\n" << std::string(std::size_t{16} * 8, static_cast<char>(level));
    }
}

std::uint32_t crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// A grey PNG whose header claims a size; its pixel data is one zero byte, far too short.
void write_png_header(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height)
{
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    auto chunk = [&](const std::string& body) {
        return be32(static_cast<std::uint32_t>(body.size() - 4)) + body + be32(crc32(body));
    };
    // zlib: a stored block holding one zero byte, then its Adler-32.
    const std::string deflated("\x78\x01\x01\x01\x00\xFE\xFF\x00\x00\x01\x00\x01", 12);
    std::ofstream(path, std::ios::binary)
        << "\x89PNG\r\n\x1a\n"
        << chunk("IHDR" + be32(width) + be32(height) + std::string("\x08\x00\x00\x00\x00", 5))
        << chunk("IDAT" + deflated) << chunk("IEND");
}

// The level of a flat picture; a conversion from more than 8 bits may dither by one level.
int level_of(machine::VideoSource& source, std::uint64_t frame, int dither = 0)
{
    Picture picture(frame::kFrameBytes);
    source.render(frame, machine::CardPicture(picture.data(), picture.size()));
    auto [low, high] = std::minmax_element(picture.begin(), picture.end());
    EXPECT_LE(*high - *low, dither) << "frame " << frame << " is one flat level";
    return *low;
}

// A clock that tests move by hand, or that moves by `step` each time it is read, and that
// the decoder thread may read.
class SharedClock final : public machine::Clock {
public:
    explicit SharedClock(duration step = duration::zero()) : step_(step.count()) {}
    duration now() const override { return duration(now_.fetch_add(step_) + step_); }
    void pause(duration d) const override { now_ += d.count(); }
    void advance(duration d) { now_ += d.count(); }

private:
    mutable std::atomic<duration::rep> now_{0};
    const duration::rep step_;
};

TEST(VideoFileSource, InstantGivesTheNextPictureForEachNewFrameAndLoops)
{
    TempDir dir;
    write_pgm_video(dir.path() / "clip.pgm", {10, 20, 30, 40, 50});
    std::string error;
    auto source = open_source((dir.path() / "clip.pgm").string(), error);
    ASSERT_TRUE(source) << error;
    std::vector<int> seen;
    for (std::uint64_t frame = 0; frame < 12; ++frame) {
        seen.push_back(level_of(*source, frame));
    }
    EXPECT_EQ(seen, (std::vector<int>{10, 20, 30, 40, 50, 10, 20, 30, 40, 50, 10, 20}));
    EXPECT_EQ(level_of(*source, 11), 20) << "the same frame again is the same picture";
}

TEST(VideoFileSource, TimedFollowsTheClockAcrossFramesNobodyLookedAt)
{
    TempDir dir;
    write_pgm_video(dir.path() / "clip.pgm", {10, 20, 30, 40, 50, 60, 70});
    SharedClock clock;
    const auto timing = machine::VideoTiming::pal();
    clock.advance(timing.period * 1000);  // the first picture belongs to whatever frame is current
    std::string error;
    auto source = open_source((dir.path() / "clip.pgm").string(), timing, clock, error);
    ASSERT_TRUE(source) << error;
    const std::uint64_t start = timing.frame_at(clock.now());
    EXPECT_EQ(level_of(*source, start), 10);
    EXPECT_EQ(level_of(*source, start + 1), 20);
    for (std::uint64_t gap : {5u, 40u, 301u}) {
        clock.advance(timing.period * gap);
        const std::uint64_t frame = timing.frame_at(clock.now());
        EXPECT_EQ(level_of(*source, frame), 10 * (1 + (frame - start) % 7)) << "after " << gap << " frames";
    }
}

TEST(VideoFileSource, AVideoSlowerToDecodeThanItsFrameRateStillGivesPictures)
{
    TempDir dir;
    write_pgm_video(dir.path() / "clip.pgm", {10, 20, 30, 40, 50});
    const auto timing = machine::VideoTiming::pal();
    SharedClock clock;
    std::string error;
    auto source = open_source((dir.path() / "clip.pgm").string(), timing, clock, error);
    ASSERT_TRUE(source) << error;
    for (int n = 0; n < 5; ++n) {
        // Ten frames go by between two reads: more than the decoder has decoded. Only the
        // reads move the clock, so the decoder can catch up, however slow the machine.
        clock.advance(timing.period * 10);
        const int level = level_of(*source, timing.frame_at(clock.now()));
        EXPECT_TRUE(level % 10 == 0 && level >= 10 && level <= 50) << level;
    }
}

// Only the pictures read are decoded: frames nobody looked at cost nothing, whole passes
// of a looping video are stepped over, and a long way into a pass is a seek.
const machine::VideoFile& as_video(const std::unique_ptr<machine::VideoSource>& source)
{
    const auto* video = dynamic_cast<const machine::VideoFile*>(source.get());
    EXPECT_NE(video, nullptr);
    return *video;
}

TEST(VideoFileSource, FramesNobodyLooksAtAreNotDecoded)
{
    TempDir dir;
    write_pgm_video(dir.path() / "clip.pgm", {10, 20, 30, 40, 50, 60, 70});  // no timestamps to seek by
    SharedClock clock;
    const auto timing = machine::VideoTiming::pal();
    std::string error;
    auto source = open_source((dir.path() / "clip.pgm").string(), timing, clock, error);
    ASSERT_TRUE(source) << error;
    const std::uint64_t start = timing.frame_at(clock.now());
    EXPECT_EQ(level_of(*source, start + 3), 40);
    clock.advance(timing.period * 10'000);
    const std::uint64_t frame = timing.frame_at(clock.now());
    EXPECT_EQ(level_of(*source, frame), 10 * (1 + (frame - start) % 7));
    // Up to a pass to learn its length, a pass less one to reach the picture, one ahead.
    EXPECT_LE(as_video(source).pictures_decoded(), 4u + 7u + 6u + 1u);
}

TEST(VideoFileSource, ALongWayIntoAVideoIsASeekToTheSamePicture)
{
    TempDir dir;
    const std::string clip = (dir.path() / "clip.mp4").string();
    const std::string make = "ffmpeg -v error -f lavfi -i testsrc=size=128x64:rate=25 -frames:v 100 -c:v mpeg4 "
                             "-g 10 -bf 0 -q:v 5 " +
                             clip + " </dev/null";
    if (std::system(make.c_str()) != 0) {
        GTEST_SKIP() << "ffmpeg could not make the clip";
    }
    std::string error;
    auto every = open_source(clip, error);  // instant: every picture in turn
    ASSERT_TRUE(every) << error;
    std::vector<Picture> pictures(100, Picture(frame::kFrameBytes));
    for (std::uint64_t n = 0; n < 100; ++n) {
        every->render(n, machine::CardPicture(pictures[n].data(), pictures[n].size()));
    }
    SharedClock clock;
    const auto timing = machine::VideoTiming::pal();
    auto source = open_source(clip, timing, clock, error);
    ASSERT_TRUE(source) << error;
    const std::uint64_t start = timing.frame_at(clock.now());
    for (std::uint64_t gap : {63u, 30u, 1207u}) {  // into the pass, back across its end, many passes on
        clock.advance(timing.period * gap);
        const std::uint64_t frame = timing.frame_at(clock.now());
        Picture picture(frame::kFrameBytes);
        source->render(frame, machine::CardPicture(picture.data(), picture.size()));
        EXPECT_TRUE(picture == pictures[(frame - start) % 100]) << "after " << frame - start << " frames";
    }
    // Each look decodes from the key picture before it (10 apart) and one ahead.
    EXPECT_LE(as_video(source).pictures_decoded(), 2u + 3u * (10u + 1u));
}

TEST(VideoFileSource, AStreamReplacedByAFifoWhileItPlaysLoopsOnWithoutOpeningIt)
{
    // Raw streams, with no timestamps to seek by: each loop starts the demuxer again.
    const std::string testsrc = "ffmpeg -v error -f lavfi -i testsrc=size=128x64:rate=25 -frames:v 3 ";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"clip.pgm", ""},
        {"clip.h264", testsrc + "-c:v libx264 -f h264 "},
        {"clip.mjpeg", testsrc + "-c:v mjpeg -f mjpeg "},
    };
    for (const auto& [name, make] : cases) {
        TempDir dir;
        const std::filesystem::path clip = dir.path() / name;
        if (make.empty()) {
            write_pgm_video(clip, {10, 20, 30});
        } else if (std::system((make + clip.string() + " </dev/null").c_str()) != 0) {
            ADD_FAILURE() << "ffmpeg could not make " << name;
            continue;
        }
        std::string error;
        auto source = open_source(clip.string(), error);
        ASSERT_TRUE(source) << error;
        std::vector<Picture> seen(9, Picture(frame::kFrameBytes));
        source->render(0, machine::CardPicture(seen[0].data(), seen[0].size()));
        ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
        std::filesystem::rename(dir.path() / "fifo", clip);

        auto played = std::async(std::launch::async, [&] {
            for (std::uint64_t frame = 1; frame < seen.size(); ++frame) {
                source->render(frame, machine::CardPicture(seen[frame].data(), seen[frame].size()));
            }
        });
        if (played.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            // Something waits to open the FIFO: a writer that comes and goes lets it go on.
            ::close(::open(clip.c_str(), O_RDWR | O_NONBLOCK));
            ADD_FAILURE() << name << ": the source opened its file by name again and waited on the FIFO";
        }
        played.get();
        for (std::size_t frame = 3; frame < seen.size(); ++frame) {
            EXPECT_TRUE(seen[frame] == seen[frame % 3]) << name << ": frame " << frame << " loops to " << frame % 3;
        }
        EXPECT_FALSE(seen[0] == seen[1] || seen[1] == seen[2]) << name << ": three pictures";
    }
}

TEST(VideoFileSource, AFolderTakesAnyPictureFormatAndPassesOverHiddenFilesAndFolders)
{
    TempDir dir;
    write_pgm_video(dir.path() / "b.pgm", {20});
    {
        std::ofstream out(dir.path() / "a.pgm", std::ios::binary);  // 16 bits per pixel
        out << "P5\n4 2\n65535\n";
        for (int i = 0; i < 8; ++i) {
            out << '\x0A' << '\x0A';
        }
    }
    std::ofstream(dir.path() / ".thumbnail") << "not a picture";
    std::filesystem::create_directory(dir.path() / "old");
    std::string error;
    auto source = open_source(dir.str(), error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(level_of(*source, 0, 1), 10);
    EXPECT_EQ(level_of(*source, 1), 20);
    EXPECT_EQ(level_of(*source, 2, 1), 10);
}

TEST(VideoFileSource, RefusalsNameTheFileAndTheReason)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder");
    write_pgm_video(dir.path() / "folder" / "a.pgm", {1});
    std::ofstream(dir.path() / "folder" / "notes.txt") << "not a picture";
    std::filesystem::create_directory(dir.path() / "piped");
    write_pgm_video(dir.path() / "piped" / "a.pgm", {1});
    ASSERT_EQ(::mkfifo((dir.path() / "piped" / "b.pgm").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    std::ofstream(dir.path() / "garbage.png") << "this is no PNG";
    std::ofstream empty(dir.path() / "empty.jpg");
    write_png_header(dir.path() / "huge.png", 8193, 8192);
    std::filesystem::create_directory(dir.path() / "nothing");
    std::ofstream(dir.path() / "nothing" / ".hidden") << "x";

    struct Case {
        std::string source;
        std::string named;   // the file the message names
        std::string reason;  // part of the reason
    };
    const std::vector<Case> cases = {
        {"folder", "folder/notes.txt", "Invalid data"},
        {"piped", "piped/b.pgm", "not a regular file or a folder"},
        {"fifo", "fifo", "not a regular file or a folder"},
        {"garbage.png", "garbage.png", "Invalid data"},
        {"empty.jpg", "empty.jpg", ""},
        {"huge.png", "huge.png", "8193 x 8192, larger than 64 Mpixels"},
        {"nothing", "nothing", "holds no picture"},
        {"missing.png", "missing.png", "No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(open_source((dir.path() / c.source).string(), error)) << c.source;
        EXPECT_NE(error.find((dir.path() / c.named).string() + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(VideoFileSource, SixtyFourMegapixelsIsStillAPicture)
{
    TempDir dir;
    write_png_header(dir.path() / "limit.png", 8192, 8192);  // cut short, so refused, but not for its size
    std::string error;
    EXPECT_FALSE(open_source((dir.path() / "limit.png").string(), error));
    EXPECT_EQ(error.find("64 Mpixels"), std::string::npos) << error;
}

}  // namespace
