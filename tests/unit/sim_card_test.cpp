// The simulated card on its own, through its ports only: strobes, freeze, status timing,
// failure on purpose, and its video sources.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

#include "machine/bus/port_bus.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/sim_card.hpp"
#include "machine/grabber/video_source.hpp"
#include "source_opening.hpp"

namespace {

using namespace std::chrono_literals;
using machine::SimCard;
using machine::VideoTiming;

// Frame n of this source is filled with the value n (mod 256) except pixel (x, y), which
// holds x + y; enough to see both which frame and where the read pointer is.
class CountingSource final : public machine::VideoSource {
public:
    // The cast wraps the frame number, so frame 256 would be filled with 0 again.
    void render(std::uint64_t frame, machine::CardPicture out) override
    {
        ++renders;
        for (std::uint8_t& pixel : out) {
            pixel = static_cast<std::uint8_t>(frame);
        }
        // Row 3, column 5 is offset 3 * 512 + 5 = 1541. It is written after the fill, which would
        // otherwise erase it, and 200 stands apart from the small frame numbers these tests use.
        out[3 * 512 + 5] = 200;
    }
    int renders = 0;
};

// A card with its clock, bus and counting source. The tests drive it through the three ports 768
// (data), 769 (status) and 770 (command), and move time by hand through the clock.
struct Bench {
    explicit Bench(VideoTiming timing, std::optional<long> fail_after = std::nullopt)
        : source(new CountingSource),
          card({768, timing, fail_after}, std::unique_ptr<machine::VideoSource>(source), clock)
    {
        card.attach(bus);
    }
    std::uint8_t data() { return bus.in(768); }
    // This read can change the bench: under PAL timing a non-zero answer also advances the clock.
    std::uint8_t status() { return bus.in(769); }
    void command(std::initializer_list<std::uint8_t> values)
    {
        for (std::uint8_t v : values) {
            bus.out(770, v);
        }
    }
    machine::ManualClock clock;
    machine::PortBus bus;
    // Not owned here: the card takes ownership through the unique_ptr. It must stay declared above
    // card, whose initialiser reads it.
    CountingSource* source;
    SimCard card;
};

TEST(SimCard, StrobesMoveTheReadPointer)
{
    Bench b(VideoTiming::instant());
    b.command({0xC0, 0x80, 0x84, 0x80});
    // Each 0x82 followed by 0x80 steps one row, and each 0x81 followed by 0x80 one column, so
    // three and five of them land on the marked pixel.
    for (int line = 0; line < 3; ++line) {
        b.command({0x82, 0x80});
    }
    for (int pixel = 0; pixel < 5; ++pixel) {
        b.command({0x81, 0x80});
    }
    EXPECT_EQ(b.data(), 200) << "row 3, column 5";
    EXPECT_EQ(b.data(), 200) << "reading does not move the pointer";
    // The step happens on the strobe value itself, before any return to idle: column 6 holds the
    // fill value of frame 0.
    b.command({0x81});
    EXPECT_EQ(b.data(), 0);
    b.command({0x80, 0x80, 0x80});
    EXPECT_EQ(b.data(), 0) << "the idle value strobes nothing";
    b.command({0x84});
    b.command({0x81});
    EXPECT_EQ(b.data(), 0);
}

TEST(SimCard, FreezeHoldsThePictureWhileLiveMovesOn)
{
    Bench b(VideoTiming::pal());
    // 201 ms is frame 5, since 201 / 40 gives 5, and 1 ms into it.
    b.clock.advance(5 * 40ms + 1ms);  // in the blanking after five complete frames
    b.command({0xC0, 0x84});
    EXPECT_EQ(b.data(), 5);
    b.clock.advance(10 * 40ms);
    EXPECT_EQ(b.data(), 5) << "frozen";
    // Leaving the freeze shows the current frame at once: 601 ms / 40 ms gives 15, not the 6 that
    // would follow the held picture.
    b.command({0x40});
    EXPECT_EQ(b.data(), 15) << "live follows the frame being scanned";
    b.clock.advance(40ms);
    EXPECT_EQ(b.data(), 16);
}

TEST(SimCard, InstantTimingIsAlwaysReadyAndEveryFreezeIsANewFrame)
{
    Bench b(VideoTiming::instant());
    // The clock stays at 0, so the frame number can only come from counting freezes: 0, 1, 2.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(b.status(), 0);
        b.command({0x40, 0xC0, 0x84});
        EXPECT_EQ(b.data(), frame);
    }
    EXPECT_EQ(b.clock.now(), 0ns) << "no waiting at all";
}

TEST(SimCard, PalStatusIsZeroOnlyDuringBlankingAndYieldsOtherwise)
{
    Bench b(VideoTiming::pal());
    struct Case {
        std::chrono::microseconds at;
        bool zero;
    };
    // Both sides of each edge: blanking takes in 0 us and ends before 1600 us, and 40000 us opens
    // the next frame's.
    for (Case c : {Case{0us, true}, Case{1599us, true}, Case{1600us, false}, Case{20000us, false}, Case{39999us, false},
                   Case{40000us, true}, Case{41000us, true}}) {
        // A status read may have moved the bench's clock and advance() adds to the present time,
        // so each case starts from a fresh clock. Assigning it into b.clock keeps the object that
        // the card was given.
        machine::ManualClock clock;
        clock.advance(c.at);
        b.clock = clock;
        EXPECT_EQ(b.status() == 0, c.zero) << c.at.count() << " us";
    }
    machine::ManualClock clock;
    clock.advance(2ms);
    b.clock = clock;
    b.status();
    EXPECT_EQ(b.clock.now(), 2ms + 200us) << "a non-zero status read gives the processor away briefly";
    // This local clock still stands at 2 ms, because only the bench's copy was moved by the read.
    // It now reaches 39.999 ms, where a full 200 us step would overshoot; the card steps 1 us
    // instead.
    clock.advance(39999us - 2ms);
    b.clock = clock;
    b.status();
    EXPECT_EQ(b.clock.now(), 40ms) << "but never past the start of the blanking";
}

// What a driver does for each picture of a series: back to normal, wait for the status,
// freeze, and read the held frame's number back.
std::uint8_t grab(Bench& b)
{
    b.command({0x40});
    // No clock is advanced here by hand: under PAL or NTSC timing the non-zero reads move time on
    // until the blanking. A card that has failed keeps answering non-zero and would hold this loop
    // for good.
    while (b.status() != 0) {
    }
    // Freezing before the read pins the number to one picture, whatever time passes afterwards.
    b.command({0xC0, 0x84});
    std::uint8_t frame = b.data();
    b.command({0x40});
    return frame;
}

TEST(SimCard, AfterAReturnToNormalTheStatusWaitsForTheNextFramesBlanking)
{
    Bench b(VideoTiming::pal());
    b.clock.advance(3 * 40ms + 100us);  // early in frame 3's blanking
    b.command({0xC0, 0x84});
    EXPECT_EQ(b.data(), 3);
    // 300 us into the frame is well inside the 1600 us of blanking, so time alone would give a
    // zero status; the freeze and the return to normal are what make it non-zero.
    b.clock.advance(200us);
    b.command({0x40});
    EXPECT_NE(b.status(), 0) << "still frame 3's blanking: its picture has been frozen already";
    // The read above may have moved the clock, so it is set outright to 160 ms, the first instant
    // of frame 4.
    machine::ManualClock later;
    later.advance(4 * 40ms);
    b.clock = later;
    EXPECT_EQ(b.status(), 0) << "frame 4's blanking";
    // Only a return that follows a freeze makes the status wait; this one finds the card already
    // in normal mode.
    b.command({0x40});
    EXPECT_EQ(b.status(), 0) << "normal mode again without a freeze changes nothing";
}

TEST(SimCard, ASeriesAtPalGetsANewFrameEachAndRunsAtTheFrameRate)
{
    for (VideoTiming timing : {VideoTiming::pal(), VideoTiming::ntsc()}) {
        Bench b(timing);
        // Starting 50 us into frame 7's blanking lets the first grab succeed without waiting. Each
        // later one waits for the next blanking, so the sixth gets frame 12 and ends before period
        // 13 begins.
        b.clock.advance(7 * timing.period + 50us);
        std::vector<int> frames;
        frames.reserve(6);
        for (int n = 0; n < 6; ++n) {
            frames.push_back(grab(b));
        }
        EXPECT_EQ(frames, (std::vector<int>{7, 8, 9, 10, 11, 12})) << timing.period.count();
        EXPECT_LT(b.clock.now(), 13 * timing.period) << "paced at the frame rate, not slower";
    }
}

TEST(SimCard, InstantSeriesNeverWaits)
{
    Bench b(VideoTiming::instant());
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(grab(b), n);
    }
    EXPECT_EQ(b.clock.now(), 0ns);
}

TEST(SimCard, NtscFramesAreShorter)
{
    VideoTiming ntsc = VideoTiming::ntsc();
    // 29 and not 30, because the period is slightly longer than a thirtieth of a second.
    EXPECT_EQ(ntsc.frame_at(1s), 29u);
    // The blanking includes its first instant and excludes its end.
    EXPECT_TRUE(ntsc.in_blanking(ntsc.period));
    EXPECT_FALSE(ntsc.in_blanking(ntsc.period + ntsc.blanking));
}

TEST(SimCard, FailAfterStopsAnsweringOnceTheLastGoodFrameIsReadOut)
{
    Bench b(VideoTiming::instant(), 2);
    for (int frame = 0; frame < 2; ++frame) {
        b.command({0x40});
        EXPECT_EQ(b.status(), 0);
        b.command({0xC0, 0x84});
        EXPECT_EQ(b.data(), frame) << "frame " << frame << " is still good";
    }
    // The failure comes with this return to normal, not with the second freeze, so the last good
    // picture can still be read in full.
    b.command({0x40});
    EXPECT_TRUE(b.card.dead());
    EXPECT_NE(b.status(), 0);
    b.command({0xC0, 0x84});
    EXPECT_EQ(b.data(), 0xFF);
    EXPECT_NE(b.status(), 0);
}

TEST(SimCard, PortsBesideItsOwnAreAnEmptyBus)
{
    Bench b(VideoTiming::instant());
    EXPECT_EQ(b.bus.in(767), 0xFF);
    EXPECT_EQ(b.bus.in(771), 0xFF);
    // The freeze command, sent one port above the card's last, must not reach it.
    b.bus.out(771, 0xC0);
    EXPECT_FALSE(b.card.frozen());
}

// A directory that lives as long as the object and is removed with its contents.
class TempDir {
public:
    TempDir()
        : path_(std::filesystem::temp_directory_path() /
                ("fg-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
    {
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    // Separates directories within one process, while the process id in the name separates test
    // programs running at the same time.
    static inline int counter = 0;
    std::filesystem::path path_;
};

// Writes a binary grey picture of a single value. Such a picture stays uniform when scaled, so a
// test can check each pixel whatever the size.
void write_pgm(const std::filesystem::path& path, int w, int h, std::uint8_t value)
{
    std::ofstream out(path, std::ios::binary);
    out << "P5\n"
        << w << ' ' << h << "\n255\n"
        << std::string(static_cast<std::size_t>(w * h), static_cast<char>(value));
}

TEST(VideoSource, AFolderPlaysItsPicturesInNameOrderLooping)
{
    TempDir dir;
    // b is written before a, so order of creation cannot pass for order of name; the capital
    // extension of c must be accepted too.
    write_pgm(dir.path() / "b.pgm", 512, 256, 20);
    write_pgm(dir.path() / "a.pgm", 64, 32, 10);     // scaled up
    write_pgm(dir.path() / "c.PGM", 1024, 512, 30);  // scaled down
    std::string error;
    auto source = open_source(dir.path().string(), error);
    ASSERT_TRUE(source) << error;
    std::vector<std::uint8_t> picture(frame::kFrameBytes);
    // Frame 3 is one past the last picture and must show the first again: 3 % 3 = 0, value 10.
    for (std::uint64_t frame : {0, 1, 2, 3}) {
        source->render(frame, machine::CardPicture(picture.data(), picture.size()));
        std::uint8_t expected = std::array<std::uint8_t, 3>{10, 20, 30}[frame % 3];
        EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [&](std::uint8_t v) { return v == expected; }))
            << "frame " << frame;
    }
}

TEST(VideoSource, ScalingKeepsThePictureInPlace)
{
    frame::GreyImage two_by_two{2, 2, {1, 2, 3, 4}};
    auto scaled = machine::scale_to_card(two_by_two);
    EXPECT_EQ(scaled[0], 1);
    EXPECT_EQ(scaled[511], 2);
    EXPECT_EQ(scaled[std::size_t{255} * 512], 3);
    EXPECT_EQ(scaled[std::size_t{255} * 512 + 511], 4);
    // The four source pixels meet between columns 255 and 256 and rows 127 and 128. These two
    // points touch that corner from opposite sides, so a shift of one pixel either way would show.
    EXPECT_EQ(scaled[127 * 512 + 255], 1);
    EXPECT_EQ(scaled[128 * 512 + 256], 4);
}

TEST(VideoSource, TestChartShowsEveryLevelAndMoves)
{
    machine::TestChart chart;
    std::vector<std::uint8_t> a(frame::kFrameBytes);
    std::vector<std::uint8_t> b(frame::kFrameBytes);
    chart.render(0, machine::CardPicture(a.data(), a.size()));
    chart.render(1, machine::CardPicture(b.data(), b.size()));
    std::set<std::uint8_t> levels(a.begin(), a.end());
    EXPECT_EQ(levels.size(), 256u);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        differing += a[i] != b[i] ? 1 : 0;
    }
    EXPECT_GT(differing, a.size() / 2) << "successive frames differ visibly";
}

TEST(VideoSource, UnreadableSourcesAreReportedInOneLine)
{
    TempDir dir;
    // A maximum of 65535 means two bytes a sample, and no pixels follow the header.
    std::ofstream(dir.path() / "bad.pgm") << "P5\n10 10\n65535\n";
    std::ofstream(dir.path() / "cut.pcx") << "\x0a\x05\x01\x08";
    TempDir empty;
    for (const std::string& source : {std::string("/nonexistent.pgm"), (dir.path() / "bad.pgm").string(),
                                      (dir.path() / "cut.pcx").string(), empty.path().string()}) {
        // Declared inside the loop, so a message left by one source cannot count for the next.
        std::string error;
        EXPECT_FALSE(open_source(source, error)) << source;
        EXPECT_FALSE(error.empty()) << source;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

}  // namespace
