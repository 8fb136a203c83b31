// A camera as the simulated card's live signal, through the card's ports and the driver's
// read-out: the card's pace is the camera's, a freeze holds its picture, a camera that
// stops delivering leaves the card without an answer until it delivers again, and the end
// of the program never waits on a camera.
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>

#include "card/card.hpp"
#include "machine/bus/port_bus.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/live_source.hpp"
#include "machine/grabber/sim_card.hpp"

namespace {

using namespace std::chrono_literals;

// Hands over a picture (all one value) each time the test delivers one.
class ScriptedCamera final : public machine::Camera {
public:
    struct Script {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<std::uint8_t> pending;
        bool interrupted = false;
        bool stuck = false;          // a grab then ignores its timeout and interrupt() until unstuck
        bool closing_stuck = false;  // closing the camera then takes until unstuck (20 s at most)
        int grabs_started = 0;
        int grabs_done = 0;
        bool closed = false;
    };
    explicit ScriptedCamera(std::shared_ptr<Script> script) : script_(std::move(script)) {}
    ~ScriptedCamera() override
    {
        std::unique_lock lock(script_->mutex);
        script_->changed.wait_for(lock, 20s, [this] { return !script_->closing_stuck; });
        script_->closed = true;
        script_->changed.notify_all();
    }
    ScriptedCamera(const ScriptedCamera&) = delete;
    ScriptedCamera& operator=(const ScriptedCamera&) = delete;

    Grab grab(machine::CardPicture out, std::chrono::milliseconds timeout) override
    {
        std::unique_lock lock(script_->mutex);
        ++script_->grabs_started;
        script_->changed.notify_all();
        script_->changed.wait(lock, [this] { return !script_->stuck; });
        const bool got = script_->changed.wait_for(
            lock, timeout, [this] { return script_->pending.has_value() || script_->interrupted; });
        ++script_->grabs_done;
        script_->changed.notify_all();
        if (!got || !script_->pending) {
            return Grab::nothing;
        }
        std::fill(out.begin(), out.end(), *script_->pending);
        script_->pending.reset();
        return Grab::picture;
    }
    void interrupt() override
    {
        std::lock_guard lock(script_->mutex);
        script_->interrupted = true;
        script_->changed.notify_all();
    }

private:
    std::shared_ptr<Script> script_;
};

struct LiveRig {
    LiveRig()
        : script(std::make_shared<ScriptedCamera::Script>()),
          source(new machine::LiveSource(std::make_unique<ScriptedCamera>(script), clock)),
          card({768, machine::VideoTiming::pal(), std::nullopt}, std::unique_ptr<machine::VideoSource>(source), clock)
    {
        card.attach(bus);
    }
    // Delivers a picture of `value` and waits until the card's source holds it.
    void deliver(std::uint8_t value)
    {
        const std::uint64_t before = source->newest();
        {
            std::lock_guard lock(script->mutex);
            script->pending = value;
            script->changed.notify_all();
        }
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (source->newest() == before) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the picture never reached the card";
            std::this_thread::sleep_for(1ms);
        }
    }
    card::CardLink link() { return {bus, clock}; }
    // A read-out through the driver, or nullopt when the card does not answer.
    std::optional<frame::Frame> read_out()
    {
        frame::Frame frame;
        if (!card::lecture_sram(link(), state, frame.low(), frame.hi())) {
            return std::nullopt;
        }
        return frame;
    }
    static bool all(const frame::Frame& frame, std::uint8_t value)
    {
        auto is = [value](std::uint8_t v) { return v == value; };
        return std::all_of(frame.imagehi.begin(), frame.imagehi.end(), is) &&
               std::all_of(frame.imagelow.begin(), frame.imagelow.end(), is);
    }

    machine::SteadyClock clock;
    std::shared_ptr<ScriptedCamera::Script> script;
    machine::LiveSource* source;
    machine::PortBus bus;
    machine::SimCard card;
    settings::RunState state;
};

TEST(LiveSource, EachReadOutHoldsACameraFrameNoEarlierReadOutHeld)
{
    LiveRig rig;
    EXPECT_FALSE(rig.source->ready(0)) << "no picture yet, no signal";
    rig.deliver(10);
    auto first = rig.read_out();
    ASSERT_TRUE(first);
    EXPECT_TRUE(LiveRig::all(*first, 10));
    // The read-out left the card live: the next one waits for the camera's next frame,
    // which comes only once the driver is already waiting.
    EXPECT_EQ(rig.bus.in(769), 0x01);
    std::thread later([&rig] {
        std::this_thread::sleep_for(50ms);
        rig.deliver(20);
    });
    auto second = rig.read_out();
    later.join();
    ASSERT_TRUE(second);
    EXPECT_TRUE(LiveRig::all(*second, 20));
}

TEST(LiveSource, AFreezeHoldsThePictureWhileTheCameraMovesOn)
{
    LiveRig rig;
    rig.deliver(30);
    ASSERT_TRUE(card::freeze(rig.link(), rig.state));
    rig.deliver(31);
    rig.deliver(32);
    EXPECT_TRUE(std::all_of(rig.card.memory().begin(), rig.card.memory().end(), [](auto v) { return v == 30; }));
    EXPECT_EQ(rig.card.video_output().now().signal, machine::VideoOutput::Signal::frozen);
    card::release(rig.link(), rig.state);
    EXPECT_EQ(rig.card.video_output().now(), (machine::VideoOutput::Picture{machine::VideoOutput::Signal::live, 3}));
}

TEST(LiveSource, ACameraThatStopsLeavesTheCardSilentUntilItDeliversAgain)
{
    LiveRig rig;
    rig.deliver(40);
    // Nothing asks for a newer frame than this one yet; once the camera has been silent for
    // long, its last picture is no signal either.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (rig.source->has_signal()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(card::freeze(rig.link(), rig.state));
    EXPECT_EQ(rig.card.video_output().now().signal, machine::VideoOutput::Signal::none);
    rig.deliver(41);
    auto back = rig.read_out();
    ASSERT_TRUE(back);
    EXPECT_TRUE(LiveRig::all(*back, 41));
    EXPECT_FALSE(rig.read_out()) << "no new camera frame: no answer within the bound";
    rig.deliver(42);
    auto again = rig.read_out();
    ASSERT_TRUE(again);
    EXPECT_TRUE(LiveRig::all(*again, 42));
}

TEST(LiveSource, TheEndDoesNotWaitForACameraStuckInItsLibrary)
{
    auto script = std::make_shared<ScriptedCamera::Script>();
    machine::SteadyClock clock;
    {
        std::lock_guard lock(script->mutex);
        script->stuck = true;
    }
    {
        machine::LiveSource source(std::make_unique<ScriptedCamera>(script), clock);
        std::unique_lock lock(script->mutex);
        ASSERT_TRUE(script->changed.wait_for(lock, 20s, [&script] { return script->grabs_started > 0; }));
    }  // returns although the thread is held in grab()
    std::unique_lock lock(script->mutex);
    EXPECT_EQ(script->grabs_done, 0);
    script->stuck = false;
    script->changed.notify_all();
    // The left thread ends on its own once the camera lets it go.
    EXPECT_TRUE(script->changed.wait_for(lock, 20s, [&script] { return script->grabs_done > 0; }));
}

TEST(LiveSource, TheEndDoesNotWaitForACameraThatTakesLongToClose)
{
    // A network camera that no longer answers is closed through the library's retries.
    auto script = std::make_shared<ScriptedCamera::Script>();
    machine::SteadyClock clock;
    {
        std::lock_guard lock(script->mutex);
        script->closing_stuck = true;
    }
    {
        machine::LiveSource source(std::make_unique<ScriptedCamera>(script), clock);
        std::unique_lock lock(script->mutex);
        ASSERT_TRUE(script->changed.wait_for(lock, 20s, [&script] { return script->grabs_started > 0; }));
    }
    std::unique_lock lock(script->mutex);
    EXPECT_FALSE(script->closed) << "the end waited for the camera to close";
    script->closing_stuck = false;
    script->changed.notify_all();
    EXPECT_TRUE(script->changed.wait_for(lock, 20s, [&script] { return script->closed; }))
        << "the camera is closed all the same, by the thread left to it";
}

}  // namespace
