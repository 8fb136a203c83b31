// The live-camera core's rules on a stepped clock: when a silent camera is lost, how its
// frame interval is counted, and when a lost one is opened again, whatever the back-end.
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "machine/clock.hpp"
#include "machine/grabber/live_camera.hpp"

namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// A camera on a stepped clock, its waits stepping the clock on: it sends a frame at each
// time of `frames`, is found gone by the first read at or after each of `cuts`, and while
// away neither reads nor opens. A trigger is answered by a frame 100 ms later, unless it
// is sent at one of the times of `ignored`. What the core did is written in `log`, as
// "o0 p500 c1000" (opened, a picture, closed, f for an opening that failed, t a trigger),
// in milliseconds.
class TimedCamera final : public machine::Camera {
public:
    struct Script {
        std::vector<long> frames = {};
        std::vector<long> cuts = {};
        long away_from = std::numeric_limits<long>::max();
        long away_until = std::numeric_limits<long>::max();
        bool hangs_up = false;  // opens, then every read finds it gone
        machine::CameraPace pace = {};
        std::vector<long> ignored = {};
    };
    TimedCamera(machine::ManualClock& clock, Script script) : clock_(clock), script_(std::move(script)) {}

    base::Result<void> open() override
    {
        const bool away = is_away(now());
        note(away ? 'f' : 'o');
        return away ? base::Result<void>(base::Failure{"away"}) : base::Result<void>();
    }
    Read read(machine::CameraFrame& /*frame*/, std::chrono::milliseconds wait) override
    {
        if (script_.hangs_up || is_away(now())) {
            return Read::lost;
        }
        const long until = now() + wait.count();
        std::erase_if(script_.frames, [this](long at) { return at < now(); });  // sent while closed
        const long frame = script_.frames.empty() ? until + 1 : script_.frames.front();
        const long cut = script_.cuts.empty() ? until + 1 : script_.cuts.front();
        const long away = script_.away_from >= now() ? script_.away_from : until + 1;
        const long next = std::min({frame, cut, away});
        if (next > until) {
            clock_.advance(wait);
            return Read::nothing;
        }
        clock_.advance(Ms(next - now()));
        if (next == cut) {
            script_.cuts.erase(script_.cuts.begin());
            return Read::lost;
        }
        if (next == away) {
            return Read::lost;
        }
        script_.frames.erase(script_.frames.begin());
        note('p');
        return Read::picture;
    }
    void close() override { note('c'); }
    void interrupt() override {}
    machine::CameraPace pace() const override { return script_.pace; }
    base::Result<void> trigger() override
    {
        note('t');
        if (std::find(script_.ignored.begin(), script_.ignored.end(), now()) == script_.ignored.end()) {
            script_.frames.insert(std::upper_bound(script_.frames.begin(), script_.frames.end(), now() + 100),
                                  now() + 100);
        }
        return {};
    }

    std::string log;

private:
    long now() const { return std::chrono::duration_cast<Ms>(clock_.now()).count(); }
    bool is_away(long at) const { return at >= script_.away_from && at < script_.away_until; }
    void note(char what) { log += (log.empty() ? "" : " ") + std::string(1, what) + std::to_string(now()); }

    machine::ManualClock& clock_;
    Script script_;
};

// A camera's script, and what the core should have done with it by `until` (ms).
struct Case {
    const char* what;
    TimedCamera::Script script;
    long until;
    const char* log;
};

// What the core does with a camera opened at 0, turned until `until` (ms).
std::string run(const TimedCamera::Script& script, long until)
{
    machine::ManualClock clock;
    TimedCamera camera(clock, script);
    EXPECT_TRUE(camera.open());
    machine::LiveCamera live(camera, clock);
    std::vector<std::uint8_t> picture(frame::kFrameBytes);
    machine::CameraFrame frame{machine::CardPicture(picture.data(), picture.size())};
    while (clock.now() < Ms(until)) {
        live.turn(frame);
    }
    return camera.log;
}

TEST(LiveCamera, ASilentCameraIsLostAfterFourOfItsIntervalsOrTheSilenceAtLeast)
{
    const std::vector<Case> cases = {
        {"no frame since it opened", {}, 2600, "o0 c2000 o2500"},
        {"a fast camera: the silence", {.frames = {100, 200, 300, 400}}, 2500, "o0 p100 p200 p300 p400 c2400 o2400"},
        {"a slow camera: four of its intervals",
         {.frames = {500, 1500, 2500}},
         6600,
         "o0 p500 p1500 p2500 c6500 o6500"},
        // The first frame after an opening counts no interval: its time was the camera's start.
        {"the first frame measures nothing", {.frames = {1900}}, 4000, "o0 p1900 c3900 o3900"},
        // Opened again, a camera counts its intervals afresh.
        {"an interval does not outlive its opening",
         {.frames = {500, 1500, 2100}, .cuts = {2000}},
         4200,
         "o0 p500 p1500 c2000 o2000 p2100 c4100 o4100"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.script, c.until), c.log) << c.what;
    }
}

TEST(LiveCamera, ALostCameraIsOpenedAgainAtOnceIfItDeliveredElseAfterTheRetryInterval)
{
    const std::vector<Case> cases = {
        {"gone after delivering: at once, then every retry interval until it is back",
         {.frames = {500, 2700}, .away_from = 1000, .away_until = 2200},
         2800,
         "o0 p500 c1000 f1000 f1500 f2000 o2500 p2700"},
        {"a server that answers and hangs up is not hammered",
         {.hangs_up = true},
         1600,
         "o0 c0 o500 c500 o1000 c1000 o1500 c1500"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.script, c.until), c.log) << c.what;
    }
}

TEST(LiveCamera, ACameraIsGivenTheTimeItsOwnPaceSays)
{
    using machine::CameraPace;
    const CameraPace slow{CameraPace::Trigger::none, 1000ms, 10ms};
    const CameraPace long_exposure{CameraPace::Trigger::none, 40ms, 1500ms};
    const CameraPace on_its_input{CameraPace::Trigger::line, 40ms, 10ms};
    const std::vector<Case> cases = {
        // Half a frame a second: its first frame may take longer than the silence.
        {"a slow camera, before its second frame", {.frames = {3500, 7000}, .pace = slow}, 7100, "o0 p3500 p7000"},
        {"a slow camera that stops: four of its periods", {.frames = {500}, .pace = slow}, 4600, "o0 p500 c4500 o4500"},
        {"an exposure longer than the frame period", {.frames = {5000}, .pace = long_exposure}, 5100, "o0 p5000"},
        // Its frames come when the input fires: a silence is no loss, a cut still is.
        {"a camera triggered on its input is never lost for its silence",
         {.frames = {9000}, .pace = on_its_input},
         9100,
         "o0 p9000"},
        {"but a cut loses it", {.cuts = {3000}, .pace = on_its_input}, 3600, "o0 c3000 o3500"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.script, c.until), c.log) << c.what;
    }
}

TEST(LiveCamera, ASoftwareTriggeredCameraIsReadOnlyWhileAFrameIsDueAndLostWhenItIsLate)
{
    machine::ManualClock clock;
    TimedCamera camera(clock, {.pace = {machine::CameraPace::Trigger::software, 40ms, 10ms}, .ignored = {5000}});
    ASSERT_TRUE(camera.open());
    machine::LiveCamera live(camera, clock);
    std::vector<std::uint8_t> picture(frame::kFrameBytes);
    machine::CameraFrame frame{machine::CardPicture(picture.data(), picture.size())};
    auto frames_until = [&](long until) {
        int got = 0;
        while (clock.now() < Ms(until)) {
            if (live.turn(frame)) {
                ++got;
            } else if (!live.awaiting() && live.is_open()) {
                clock.advance(10ms);  // nothing due: the core does not read the camera
            }
        }
        return got;
    };
    ASSERT_TRUE(live.trigger());
    EXPECT_TRUE(live.awaiting());
    EXPECT_EQ(frames_until(5000), 1);
    EXPECT_FALSE(live.awaiting());
    // Never answered: lost once the silence is over, then opened again.
    ASSERT_TRUE(live.trigger());
    EXPECT_EQ(frames_until(7010), 0);
    EXPECT_FALSE(live.awaiting()) << "a trigger does not outlive the camera's opening";
    EXPECT_EQ(live.openings(), 2);
    ASSERT_TRUE(live.trigger());
    EXPECT_EQ(frames_until(7200), 1);
    EXPECT_EQ(camera.log, "o0 t0 p100 t5000 c7000 o7000 t7010 p7110");
    EXPECT_EQ(live.interval(), 0ns) << "a triggered camera's frames come when asked: no rate of its own";
}

TEST(LiveCamera, AFrameIsAskedForNoLongerThanTheCameraMayStaySilent)
{
    // A back-end may wait as long as it is given: a network read cut short breaks the stream.
    class Waits final : public machine::Camera {
    public:
        explicit Waits(machine::ManualClock& clock) : clock_(clock) {}
        base::Result<void> open() override { return {}; }
        Read read(machine::CameraFrame& /*frame*/, std::chrono::milliseconds wait) override
        {
            waits.push_back(wait.count());
            clock_.advance(wait / 2);
            return Read::nothing;
        }
        void close() override {}
        void interrupt() override {}
        std::vector<long> waits;

    private:
        machine::ManualClock& clock_;
    };
    machine::ManualClock clock;
    Waits camera(clock);
    machine::LiveCamera live(camera, clock);
    std::vector<std::uint8_t> picture(frame::kFrameBytes);
    machine::CameraFrame frame{machine::CardPicture(picture.data(), picture.size())};
    for (int turn = 0; turn < 3; ++turn) {
        live.turn(frame);
    }
    EXPECT_EQ(camera.waits, (std::vector<long>{2000, 1000, 500}));
}

}  // namespace
