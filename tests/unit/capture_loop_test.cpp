// The one capture loop of A and -o: its pace on the program's clock, and every way it ends,
// with the sink finished each time.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "card_rig.hpp"
#include "machine/stop.hpp"
#include "queue_spy.hpp"
#include "saving/capture_loop.hpp"

namespace {

using namespace std::chrono_literals;

// Takes every frame until `refuse_at`, and says so when it is finished.
class CountingSink final : public saving::FrameSink {
public:
    explicit CountingSink(long refuse_at = -1) : refuse_at_(refuse_at) {}
    bool take(long index, const frame::Frame& /*frame*/, const frame::NativePicture* native) override
    {
        if (index == refuse_at_) {
            failure_.stage = saving::SinkFailure::Stage::writing;
            return false;
        }
        ++taken;
        natives.push_back(native != nullptr ? native->width : 0);
        return true;
    }
    long saved() override { return taken; }
    bool finish() override
    {
        ++finished;
        return failure_.stage == saving::SinkFailure::Stage::none;
    }
    const saving::SinkFailure& failure() const override { return failure_; }

    long taken = 0;
    int finished = 0;
    std::vector<int> natives;  // the width of each source's own picture taken, 0 for the card's frame

private:
    long refuse_at_;
    saving::SinkFailure failure_;
};

// Notes when each acquisition started; stops the run, or raises a stop signal, after `after` frames.
class Starts final : public saving::CaptureWatcher {
public:
    enum class Then { go_on, stop_run, signal };
    explicit Starts(Then then = Then::go_on, long after = 0) : then_(then), after_(after) {}
    void acquired(const saving::Acquisition& a) override
    {
        starts.push_back(a.since_start);
        widths.push_back(a.picture.width);
    }
    void source_failed(const base::Failure& why) override { failed = why.reason; }
    bool progressed(long saved) override
    {
        if (saved == after_ && then_ == Then::signal) {
            machine::request_stop(SIGTERM);
        }
        return !(saved == after_ && then_ == Then::stop_run);
    }

    std::vector<machine::Clock::duration> starts;
    std::vector<int> widths;  // of the picture handed to the sink
    std::string failed;

private:
    Then then_;
    long after_;
};

// At PAL timing a read-out waits up to a frame (40 ms) for the card: counted from the
// frame before, each 100 ms interval would start that much later than the last. Counted
// from the run's start, each acquisition starts on its time, however long the read-outs
// before it took.
TEST(CaptureLoop, EachAcquisitionStartsOnItsTimeFromTheRunsStart)
{
    CardRig rig(machine::VideoTiming::pal());
    rig.clock = machine::ManualClock(10us);  // every look at the clock moves it on
    CountingSink sink;
    Starts starts;
    constexpr long kCount = 31;
    constexpr machine::Clock::duration kInterval = 100ms;
    EXPECT_EQ(saving::capture({rig.link(), rig.state, rig.frame, kCount, kInterval}, sink, starts),
              saving::CaptureEnd::complete);
    ASSERT_EQ(starts.starts.size(), static_cast<std::size_t>(kCount));
    for (long k = 0; k < kCount; ++k) {
        const machine::Clock::duration late = starts.starts[static_cast<std::size_t>(k)] - kInterval * k;
        EXPECT_GE(late, 0ns) << "acquisition " << k << " started early";
        EXPECT_LT(late, 1ms) << "acquisition " << k << " started late: the pace drifts";
    }
    EXPECT_EQ(sink.taken, kCount);
}

// A frame that takes longer than an interval (a camera gone a while) costs the slots
// whose time came and went: they are missed and said so, and the rest keep their time
// rather than being taken one after the other to catch up.
TEST(CaptureLoop, ASlotWhoseTimeCameAndWentIsMissedNotCaughtUpWith)
{
    CardRig rig(machine::VideoTiming::instant());
    class SlowSecond final : public saving::CaptureWatcher {
    public:
        explicit SlowSecond(machine::ManualClock& clock) : clock_(clock) {}
        void acquired(const saving::Acquisition& a) override
        {
            starts.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(a.since_start).count());
            missed.push_back(a.slots_missed);
            if (a.index == 1) {
                clock_.advance(250ms);  // the frame came that late
            }
        }
        std::vector<long> starts;
        std::vector<long> missed;

    private:
        machine::ManualClock& clock_;
    } watcher(rig.clock);
    CountingSink sink;
    EXPECT_EQ(saving::capture({rig.link(), rig.state, rig.frame, 5, 100ms}, sink, watcher),
              saving::CaptureEnd::complete);
    EXPECT_EQ(watcher.starts, (std::vector<long>{0, 100, 350, 400, 500}));
    EXPECT_EQ(watcher.missed, (std::vector<long>{0, 0, 1, 0, 0}));
    EXPECT_EQ(sink.taken, 5) << "the run still takes every frame it was asked for";
}

// The source's own picture of the frame read out: 7 pixels wide, or why there is none
// after `gives` of them; null (the chart's) when it keeps none.
class OwnPictures final : public machine::NativeFrames {
public:
    explicit OwnPictures(const machine::SimCard& card, long gives = -1, bool keeps = true)
        : card_(card), gives_(gives), keeps_(keeps)
    {
    }
    base::Result<frame::NativeRef> last_read() const override
    {
        if (gives_ >= 0 && card_.frames_frozen() > gives_) {
            return base::Failure{"gone.png: No such file or directory"};
        }
        if (!keeps_) {
            return frame::NativeRef{};
        }
        auto picture = std::make_shared<frame::NativePicture>();
        picture->reshape(7, 1, frame::PixelLayout::grey8);
        return frame::NativeRef(std::move(picture));
    }
    frame::Layouts native_layouts() const override { return {frame::PixelLayout::grey8}; }

private:
    const machine::SimCard& card_;
    long gives_;
    bool keeps_;
};

TEST(CaptureLoop, TheSourcesOwnPictureGoesToTheSinkOrEndsTheRunWithItsReason)
{
    struct Case {
        const char* what;
        long gives;
        bool keeps;
        saving::CaptureEnd end;
        std::vector<int> widths;
        std::string failed;
    };
    const std::vector<Case> cases = {
        {"a picture of its own each", -1, true, saving::CaptureEnd::complete, {7, 7, 7}, ""},
        {"none kept: the card's frame", -1, false, saving::CaptureEnd::complete, {0, 0, 0}, ""},
        {"one that cannot be had",
         2,
         true,
         saving::CaptureEnd::source_failed,
         {7, 7},
         "gone.png: No such file or directory"},
    };
    for (const Case& c : cases) {
        CardRig rig;
        const OwnPictures own(rig.sim, c.gives, c.keeps);
        CountingSink sink;
        Starts watcher;
        EXPECT_EQ(saving::capture({rig.link(), rig.state, rig.frame, 3, {}, &own}, sink, watcher), c.end) << c.what;
        EXPECT_EQ(sink.natives, c.widths) << c.what;
        std::vector<int> shapes = c.widths;
        std::replace(shapes.begin(), shapes.end(), 0, frame::kFrameWidth);
        EXPECT_EQ(watcher.widths, shapes) << c.what << ": what the records say was saved";
        EXPECT_EQ(watcher.failed, c.failed) << c.what;
        EXPECT_EQ(sink.finished, 1) << c.what;
    }
}

// And a run without an interval, which wants every frame of a camera, has them queued from
// its first acquisition to its end, however it ends; one with an interval wants the frame
// of each slot's time, not the oldest kept.
TEST(CaptureLoop, EveryWayItEndsFinishesTheSinkAndLetsGoOfTheCamerasQueue)
{
    struct Case {
        const char* what;
        std::optional<long> card_fails_after;
        long sink_refuses_at;
        Starts::Then then;
        saving::CaptureEnd end;
        long taken;
    };
    const std::vector<Case> cases = {
        {"every frame", {}, -1, Starts::Then::go_on, saving::CaptureEnd::complete, 6},
        {"the card stops answering", 4, -1, Starts::Then::go_on, saving::CaptureEnd::card_silent, 4},
        {"the sink refuses a frame", {}, 2, Starts::Then::go_on, saving::CaptureEnd::sink_failed, 2},
        {"the front end stops it", {}, -1, Starts::Then::stop_run, saving::CaptureEnd::watcher_stopped, 3},
        {"a stop signal", {}, -1, Starts::Then::signal, saving::CaptureEnd::stop_signal, 3},
    };
    class QueueWatched final : public saving::CaptureWatcher {
    public:
        QueueWatched(Starts& inner, const QueueSpy& queue) : inner_(inner), queue_(queue) {}
        void acquired(const saving::Acquisition& a) override
        {
            queued.push_back(queue_.on);
            inner_.acquired(a);
        }
        bool progressed(long saved) override { return inner_.progressed(saved); }
        std::vector<bool> queued;

    private:
        Starts& inner_;
        const QueueSpy& queue_;
    };
    for (const Case& c : cases) {
        for (const machine::Clock::duration interval : {machine::Clock::duration{10ms}, machine::Clock::duration{0}}) {
            const std::string what = std::string(c.what) + (interval == 0ms ? ", without an interval" : "");
            machine::clear_stop();
            CardRig rig(machine::VideoTiming::instant(), 768, nullptr, c.card_fails_after);
            rig.clock = machine::ManualClock(50us);
            CountingSink sink(c.sink_refuses_at);
            Starts starts(c.then, 3);
            QueueSpy queue;
            QueueWatched watcher(starts, queue);
            EXPECT_EQ(saving::capture({rig.link(), rig.state, rig.frame, 6, interval, nullptr, &queue}, sink, watcher),
                      c.end)
                << what;
            EXPECT_EQ(sink.taken, c.taken) << what;
            EXPECT_EQ(sink.finished, 1) << what;
            EXPECT_LE(rig.sim.frames_frozen(), c.taken + 1) << what << ": no acquisition after the end";
            const bool queued = interval == 0ms;
            EXPECT_EQ(watcher.queued, std::vector<bool>(watcher.queued.size(), queued)) << what;
            EXPECT_EQ(queue.starts, queued ? 1 : 0) << what;
            EXPECT_EQ(queue.stops, queue.starts) << what;
            EXPECT_FALSE(queue.on) << what;
        }
    }
    machine::clear_stop();
}

}  // namespace
