// A camera as the simulated card's live signal, through the card's ports and the driver's
// read-out: the card's pace is the camera's, a freeze holds its picture, a camera that
// stops delivering leaves the card without an answer until it delivers again, and the end
// of the program never waits on a camera.
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <thread>

#include "app/capture_records.hpp"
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
        bool stuck = false;          // a read then ignores its wait and interrupt() until unstuck
        bool closing_stuck = false;  // closing the camera then takes until unstuck (20 s at most)
        int reads_started = 0;
        int reads_done = 0;
        bool closed = false;
        machine::CameraPace pace = {};
        int triggers = 0;  // each answered by a picture of 100 + its number
    };
    explicit ScriptedCamera(std::shared_ptr<Script> script) : script_(std::move(script)) {}

    base::Result<void> open() override { return {}; }
    Read read(machine::CameraFrame& frame, std::chrono::milliseconds wait) override
    {
        std::unique_lock lock(script_->mutex);
        ++script_->reads_started;
        script_->changed.notify_all();
        script_->changed.wait(lock, [this] { return !script_->stuck; });
        const bool got = script_->changed.wait_for(
            lock, wait, [this] { return script_->pending.has_value() || script_->interrupted; });
        ++script_->reads_done;
        script_->changed.notify_all();
        if (!got || !script_->pending) {
            return Read::nothing;
        }
        std::fill(frame.picture.begin(), frame.picture.end(), *script_->pending);
        frame.id = *script_->pending;
        if (frame.native != nullptr) {  // the camera's own: 3 x 2, 16 bits, all the value
            frame.native->reshape(3, 2, frame::PixelLayout::grey16);
            std::fill(frame.native->bytes.begin(), frame.native->bytes.end(), *script_->pending);
        }
        script_->pending.reset();
        return Read::picture;
    }
    void close() override
    {
        std::unique_lock lock(script_->mutex);
        script_->changed.wait_for(lock, 20s, [this] { return !script_->closing_stuck; });
        script_->closed = true;
        script_->changed.notify_all();
    }
    void interrupt() override
    {
        std::lock_guard lock(script_->mutex);
        script_->interrupted = true;
        script_->changed.notify_all();
    }
    machine::CameraPace pace() const override { return script_->pace; }
    base::Result<void> trigger() override
    {
        std::lock_guard lock(script_->mutex);
        ++script_->triggers;
        script_->pending = static_cast<std::uint8_t>(100 + script_->triggers);
        script_->changed.notify_all();
        return {};
    }

private:
    std::shared_ptr<Script> script_;
};

std::unique_ptr<machine::LiveSource> open_live(std::shared_ptr<ScriptedCamera::Script> script,
                                               const machine::Clock& clock, bool keep_native = false)
{
    auto source = machine::LiveSource::open(std::make_unique<ScriptedCamera>(std::move(script)), clock, keep_native);
    EXPECT_TRUE(source);
    return source ? std::move(*source) : nullptr;
}

std::shared_ptr<ScriptedCamera::Script> paced(machine::CameraPace pace)
{
    auto script = std::make_shared<ScriptedCamera::Script>();
    script->pace = pace;
    return script;
}

struct LiveRig {
    explicit LiveRig(machine::CameraPace pace = {}, bool keep_native = false)
        : script(paced(pace)), source(open_live(script, clock, keep_native).release()),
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
    // A read-out during which the camera delivers `value`, once the driver waits for the card.
    std::optional<frame::Frame> read_out_while_delivering(std::uint8_t value)
    {
        const std::uint64_t waits = source->waits();
        std::thread later([this, waits, value] {
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            while (source->waits() == waits) {
                ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the driver never waited for the card";
                std::this_thread::sleep_for(1ms);
            }
            deliver(value);
        });
        auto frame = read_out();
        later.join();
        return frame;
    }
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
    auto second = rig.read_out_while_delivering(20);
    ASSERT_TRUE(second);
    EXPECT_TRUE(LiveRig::all(*second, 20));
}

TEST(LiveSource, ASoftwareTriggerIsSentOnceForEachReadOutAndItsFrameIsTheOneHeld)
{
    LiveRig rig({machine::CameraPace::Trigger::software, 40ms, 10ms});
    for (int n = 1; n <= 3; ++n) {
        auto frame = rig.read_out();
        ASSERT_TRUE(frame) << "read-out " << n;
        EXPECT_TRUE(LiveRig::all(*frame, static_cast<std::uint8_t>(100 + n))) << "read-out " << n;
        std::lock_guard lock(rig.script->mutex);
        EXPECT_EQ(rig.script->triggers, n) << "however often the driver reads the status";
    }
    EXPECT_TRUE(rig.source->has_signal()) << "silent between its triggers, it is no lost camera";
}

// With its own pictures kept, a triggered camera's read-out still holds the frame its
// trigger brought, and the picture and facts beside it are of that same frame.
TEST(LiveSource, ATriggeredFramesOwnPictureAndFactsAreOfTheFrameReadOut)
{
    LiveRig rig({machine::CameraPace::Trigger::software, 40ms, 10ms}, true);
    for (int n = 1; n <= 2; ++n) {
        const auto value = static_cast<std::uint8_t>(100 + n);
        auto frame = rig.read_out();
        ASSERT_TRUE(frame) << "read-out " << n;
        EXPECT_TRUE(LiveRig::all(*frame, value)) << "read-out " << n;
        const base::Result<frame::NativeRef> own = rig.card.last_read();
        ASSERT_TRUE(own && *own) << "read-out " << n;
        EXPECT_EQ((*own)->layout, frame::PixelLayout::grey16);
        EXPECT_TRUE(std::all_of((*own)->bytes.begin(), (*own)->bytes.end(), [&](std::uint8_t b) { return b == value; }))
            << "read-out " << n;
        ASSERT_TRUE(rig.card.frozen_facts());
        EXPECT_EQ(rig.card.frozen_facts()->id, value) << "read-out " << n;
    }
}

TEST(LiveSource, ACameraTriggeredOnItsInputGivesAReadOutOnlyAFrameThatCameAfterItAsked)
{
    LiveRig rig({machine::CameraPace::Trigger::line, 40ms, 10ms});
    rig.deliver(5);  // fired before anyone asked
    EXPECT_FALSE(rig.source->ready(0));
    auto frame = rig.read_out_while_delivering(6);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(LiveRig::all(*frame, 6));
    std::lock_guard lock(rig.script->mutex);
    EXPECT_EQ(rig.script->triggers, 0) << "nothing is sent to a camera that waits for its input";
}

TEST(LiveSource, TheFrozenPictureComesWithWhatTheCameraSaidOfIt)
{
    LiveRig rig;
    rig.deliver(1);
    rig.deliver(2);
    ASSERT_TRUE(rig.read_out());
    const std::optional<machine::LiveSource::Facts>& facts = rig.card.frozen_facts();
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->number, 2U);
    EXPECT_EQ(facts->id, 2U);
    EXPECT_EQ(facts->received, 2U);
    EXPECT_EQ(facts->opening, 1);
}

// A capture that takes every frame: the frames the camera sent since it began, each once,
// in order, however far the card is behind; once it ends, the newest again.
TEST(LiveSource, WhileACaptureQueuesFramesEachReadOutTakesTheNextOneInTheOrderTheyCame)
{
    LiveRig rig;
    rig.deliver(1);  // before the capture: not one of its frames
    rig.source->start_queue();
    for (std::uint8_t v : {2, 3, 4}) {
        rig.deliver(v);
    }
    for (std::uint8_t v : {2, 3, 4}) {
        auto frame = rig.read_out();
        ASSERT_TRUE(frame) << "frame " << int(v);
        EXPECT_TRUE(LiveRig::all(*frame, v)) << "frame " << int(v);
        EXPECT_EQ(rig.card.frozen_facts()->id, v);
    }
    // Caught up, the card waits for the next one.
    auto caught_up = rig.read_out_while_delivering(5);
    ASSERT_TRUE(caught_up);
    EXPECT_TRUE(LiveRig::all(*caught_up, 5));
    rig.source->stop_queue();
    rig.deliver(6);
    rig.deliver(7);
    auto newest = rig.read_out();
    ASSERT_TRUE(newest);
    EXPECT_TRUE(LiveRig::all(*newest, 7));
}

// The disk cannot keep up: the queue holds what it can, the frames that find it full are
// dropped, and the record counts them as the camera's own drops are counted.
TEST(LiveSource, FramesThatFindTheQueueFullAreDroppedAndTheRecordCountsThem)
{
    constexpr auto kHeld = machine::FrameQueue<machine::LiveSource::Facts>::kDefaultCapacity;
    LiveRig rig;
    rig.source->start_queue();
    for (std::size_t n = 1; n <= kHeld + 2; ++n) {
        rig.deliver(static_cast<std::uint8_t>(n));
    }
    std::optional<machine::LiveSource::Facts> before;
    for (std::size_t n = 1; n <= kHeld; ++n) {
        ASSERT_TRUE(rig.read_out()) << n;
        EXPECT_EQ(rig.card.frozen_facts()->id, n);
        before = rig.card.frozen_facts();
    }
    rig.deliver(static_cast<std::uint8_t>(kHeld + 3));
    auto after = rig.read_out();
    ASSERT_TRUE(after);
    EXPECT_TRUE(LiveRig::all(*after, static_cast<std::uint8_t>(kHeld + 3)));
    EXPECT_EQ(app::camera_columns(*rig.card.frozen_facts(), &*before).dropped, 2U);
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

// U saves the frame last read out, which a G since then does not change; the camera's own
// picture of it stays as it was while the camera delivers on.
TEST(LiveSource, TheCamerasOwnPictureIsTheOneOfTheFrameLastReadOut)
{
    auto own_value = [](const base::Result<frame::NativeRef>& own) -> int {
        if (!own || !*own || (*own)->layout != frame::PixelLayout::grey16 || (*own)->width != 3) {
            return -1;
        }
        const std::vector<std::uint8_t>& bytes = (*own)->bytes;
        return std::all_of(bytes.begin(), bytes.end(), [&](std::uint8_t b) { return b == bytes[0]; }) ? bytes[0] : -2;
    };
    LiveRig rig({}, true);
    EXPECT_EQ(rig.card.native_layouts(), frame::Layouts{}) << "the camera says nothing before its frames";
    rig.deliver(50);
    ASSERT_TRUE(rig.read_out());
    EXPECT_EQ(own_value(rig.card.last_read()), 50);
    rig.deliver(51);
    ASSERT_TRUE(card::freeze(rig.link(), rig.state));
    card::release(rig.link(), rig.state);
    EXPECT_EQ(own_value(rig.card.last_read()), 50) << "a freeze alone reads nothing out";
    rig.deliver(52);
    ASSERT_TRUE(rig.read_out());
    const base::Result<frame::NativeRef> held = rig.card.last_read();
    for (std::uint8_t more : {53, 54, 55, 56}) {
        rig.deliver(more);
    }
    EXPECT_EQ(own_value(held), 52) << "a picture still held is never written over";
    EXPECT_EQ(own_value(rig.card.last_read()), 52);

    LiveRig card_only;
    card_only.deliver(60);
    ASSERT_TRUE(card_only.read_out());
    ASSERT_TRUE(card_only.card.last_read());
    EXPECT_EQ(*card_only.card.last_read(), nullptr) << "a camera opened for the card's frame alone";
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
        auto source = open_live(script, clock);
        std::unique_lock lock(script->mutex);
        ASSERT_TRUE(script->changed.wait_for(lock, 20s, [&script] { return script->reads_started > 0; }));
    }  // returns although the thread is held in read()
    std::unique_lock lock(script->mutex);
    EXPECT_EQ(script->reads_done, 0);
    script->stuck = false;
    script->changed.notify_all();
    // The left thread ends on its own once the camera lets it go.
    EXPECT_TRUE(script->changed.wait_for(lock, 20s, [&script] { return script->reads_done > 0; }));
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
        auto source = open_live(script, clock);
        std::unique_lock lock(script->mutex);
        ASSERT_TRUE(script->changed.wait_for(lock, 20s, [&script] { return script->reads_started > 0; }));
    }
    std::unique_lock lock(script->mutex);
    EXPECT_FALSE(script->closed) << "the end waited for the camera to close";
    script->closing_stuck = false;
    script->changed.notify_all();
    EXPECT_TRUE(script->changed.wait_for(lock, 20s, [&script] { return script->closed; }))
        << "the camera is closed all the same, by the thread left to it";
}

}  // namespace
