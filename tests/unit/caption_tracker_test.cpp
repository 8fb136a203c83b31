// The caption tracker on a manual clock: how often it shows, what it shows at the end of a
// command, and the commands' reports through the real U, A and B.
#include <gtest/gtest.h>
#include <vector>

#include "card_rig.hpp"
#include "host/caption/caption_tracker.hpp"
#include "preview/preview_commands.hpp"
#include "saving/save_commands.hpp"
#include "temp_dir.hpp"

namespace {

using namespace std::chrono_literals;

struct RecordingSink final : host::caption::CaptionSink {
    void show(const std::string& utf8) override { shown.push_back(utf8); }
    std::vector<std::string> shown;
};

int wide()
{
    return 200;
}

struct TrackerRig {
    machine::ManualClock clock;
    RecordingSink sink;
    host::caption::CaptionTracker tracker{clock, sink, [] { return std::string("carte"); }, wide};
};

TEST(CaptionTracker, ASeriesUpdatesAtMostTenTimesASecondAndItsEndAtOnce)
{
    TrackerRig rig;
    rig.tracker.series_progress(0, 100, {});
    ASSERT_EQ(rig.sink.shown, std::vector<std::string>{"carte · image 0 / 100"});
    for (int saved = 1; saved <= 100; ++saved) {
        rig.clock.advance(10ms);  // 100 images a second
        rig.tracker.series_progress(saved, 100, "/srv/img" + std::to_string(saved) + ".pcx");
    }
    // One second of images: an update every tenth of a second.
    EXPECT_EQ(rig.sink.shown.size(), 11U);
    EXPECT_EQ(rig.sink.shown[1], "carte · image 10 / 100, reste 1 s · dernier fichier : /srv/img10.pcx");
    EXPECT_EQ(rig.sink.shown.back(), "carte · image 100 / 100, reste 0 s · dernier fichier : /srv/img100.pcx");
    rig.tracker.series_ended("/srv/img100.pcx");
    EXPECT_EQ(rig.sink.shown.back(), "carte · dernier fichier : /srv/img100.pcx");
}

// A camera lost or back while the program waits for a key: shown within a tenth of a
// second, and nothing written while nothing changed.
TEST(CaptionTracker, ARefreshShowsOnlyWhatChanged)
{
    machine::ManualClock clock;
    RecordingSink sink;
    std::string card = "caméra, en direct";
    host::caption::CaptionTracker tracker{clock, sink, [&card] { return card; }, wide};
    tracker.start();
    for (int poll = 0; poll < 5; ++poll) {
        clock.advance(100ms);
        tracker.refresh();
    }
    EXPECT_EQ(sink.shown, std::vector<std::string>{"caméra, en direct"});
    card = "caméra, signal perdu";
    clock.advance(100ms);
    tracker.refresh();
    EXPECT_EQ(sink.shown.back(), "caméra, signal perdu");
    EXPECT_EQ(sink.shown.size(), 2U);
}

TEST(CaptionTracker, DuringASeriesTheLastFileIsTheSeriesOwn)
{
    TrackerRig rig;
    rig.tracker.file_written("/srv/old.pcx");
    rig.tracker.series_progress(0, 10, {});
    EXPECT_EQ(rig.sink.shown.back(), "carte · image 0 / 10 · dernier fichier : /srv/old.pcx") << "none saved yet";
    rig.clock.advance(200ms);
    rig.tracker.series_progress(1, 10, "/srv/abc001.pcx");
    EXPECT_EQ(rig.sink.shown.back(), "carte · image 1 / 10, reste 2 s · dernier fichier : /srv/abc001.pcx");
}

TEST(CaptionTracker, FramesPerSecondFollowTheFramesOverEachTenthOfASecond)
{
    TrackerRig rig;
    for (int i = 0; i < 10; ++i) {
        rig.tracker.frame_shown();
        rig.clock.advance(40ms);
    }
    ASSERT_FALSE(rig.sink.shown.empty());
    EXPECT_EQ(rig.sink.shown.back(), "carte · 25,0 images/s");
    for (int i = 0; i < 10; ++i) {
        rig.tracker.frame_shown();
        rig.clock.advance(20ms);
    }
    EXPECT_EQ(rig.sink.shown.back(), "carte · 50,0 images/s");
    rig.tracker.preview_ended();
    EXPECT_EQ(rig.sink.shown.back(), "carte");
}

TEST(CaptionTracker, ARelativePathIsShownFromTheRoot)
{
    TrackerRig rig;
    rig.tracker.file_written("./capture/img001.pcx");
    EXPECT_EQ(rig.sink.shown.back(),
              "carte · dernier fichier : " + (std::filesystem::current_path() / "capture/img001.pcx").string());
}

// Hears the commands as they report.
struct Spy final : machine::WorkReport {
    void frame_shown() override { ++frames; }
    void preview_ended() override { calls.emplace_back("preview_ended"); }
    void series_progress(int saved, int total, const std::string& last_file) override
    {
        calls.push_back(std::to_string(saved) + "/" + std::to_string(total) + " " + last_file);
    }
    void series_ended(const std::string& last_file) override { calls.push_back("ended " + last_file); }
    void file_written(const std::string& host_path) override { calls.push_back("written " + host_path); }
    std::vector<std::string> calls;
    int frames = 0;
};

struct CommandRig : CardRig {
    explicit CommandRig(std::optional<long> fail_after = {})
        : CardRig(machine::VideoTiming::instant(), 768, nullptr, fail_after)
    {
        drives = machine::DriveMap({{'C', dir.str()}});
        state.the_path = "C:/";
    }
    saving::SaveContext save() { return {con, state, frame, drives, spy}; }
    TempDir dir;
    Spy spy;
};

std::string file_in(const TempDir& dir, int n)
{
    std::string digits = std::to_string(n);
    return dir.str() + "/abc" + std::string(3 - digits.size(), '0') + digits + ".pcx";
}

// A file counts once it has its name: several are written at once and named in order, so
// the count grows by one or more at a time, each time with the last file named, and the
// end of the series tells the last file.
void expect_progress_then_end(const std::vector<std::string>& calls, int total, const TempDir& dir, int last)
{
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front(), "0/" + std::to_string(total) + " ");
    int before = 0;
    for (std::size_t n = 1; n + 1 < calls.size(); ++n) {
        int saved = std::stoi(calls[n]);
        EXPECT_GT(saved, before) << calls[n];
        EXPECT_LT(saved, total) << calls[n];
        EXPECT_EQ(calls[n], std::to_string(saved) + "/" + std::to_string(total) + " " + file_in(dir, saved));
        before = saved;
    }
    EXPECT_EQ(calls.back(), "ended " + file_in(dir, last));
}

TEST(WorkReport, ASeriesReportsEachImageAndItsLastFile)
{
    for (int count : {3, 150}) {
        CommandRig rig;
        rig.keyboard.type(std::to_string(count) + "\nabc\ny");
        saving::acquire_series_command(rig.save(), rig.link());
        expect_progress_then_end(rig.spy.calls, count, rig.dir, count);
    }
}

TEST(WorkReport, ASeriesCutShortNamesTheLastFileItWrote)
{
    CommandRig rig(2);                                                // the card dies after two frames
    rig.clock = machine::ManualClock(std::chrono::microseconds(50));  // so that its silence times out
    rig.keyboard.type("5\nabc\ny");
    saving::acquire_series_command(rig.save(), rig.link());
    expect_progress_then_end(rig.spy.calls, 5, rig.dir, 2);
}

TEST(WorkReport, ARefusedSeriesReportsNothingAndUReportsItsFile)
{
    CommandRig rig;
    rig.keyboard.type("3\nabc\nn");
    saving::acquire_series_command(rig.save(), rig.link());
    EXPECT_TRUE(rig.spy.calls.empty());
    rig.keyboard.type("xyz\n");
    saving::save_one_command(rig.save());
    EXPECT_EQ(rig.spy.calls, std::vector<std::string>{"written " + rig.dir.str() + "/xyz001.pcx"});
}

// Says no key is waiting for the first `polls` polls: B shows that many frames and one.
class LateKey final : public machine::Keyboard {
public:
    LateKey(machine::ScriptedKeyboard& keys, int polls) : keys_(keys), polls_(polls) {}
    int read_key() override { return keys_.read_key(); }
    bool key_waiting() override { return polls_-- > 0 ? false : keys_.key_waiting(); }

private:
    machine::ScriptedKeyboard& keys_;
    int polls_;
};

TEST(WorkReport, BReportsEachFrameAndItsEnd)
{
    CommandRig rig;
    LateKey late(rig.keyboard, 3);
    console::Console con(rig.vga, late, rig.display);
    rig.keyboard.type("x");
    long shown = preview::continuous_command({con, rig.state, rig.frame, rig.vga, rig.link(), rig.spy});
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(rig.spy.frames, 4);
    EXPECT_EQ(rig.spy.calls, std::vector<std::string>{"preview_ended"});
}

}  // namespace
