#include "machine/grabber/live_source.hpp"

#include <algorithm>

#include "machine/grabber/live_camera.hpp"
#include "machine/worker_thread.hpp"

namespace machine {
namespace {

// How long the end of the program waits for a camera stuck in its library before leaving
// it to finish on its own.
constexpr std::chrono::milliseconds kStopWait{400};

}  // namespace

// What the acquisition thread shares with the card: owned by both, so that a thread held up
// inside a camera's library past the end of the wait can still finish safely.
struct LiveSource::Shared {
    Shared(std::unique_ptr<Camera> c, const Clock& k, bool keep)
        : camera(std::move(c)), clock(k, stopping), trigger(camera->pace().trigger), newest(frame::kFrameBytes),
          identity(camera->identity()), pace(camera->pace()), keep_native(keep), layouts(camera->native_layouts())
    {
        expected.store(pace.frame_time().count());
    }

    void acquire();
    // Waits a turn for an ask no trigger has answered; the number asked for, or 0.
    std::uint64_t unanswered_ask();
    // What the card and the caption are told of the camera's opening, after each turn.
    void note(const LiveCamera& live);

    // The card's clock while the card is there; a thread left behind in a camera's library
    // reads a clock of its own once it returns, since the card's may be gone by then.
    class ThreadClock final : public Clock {
    public:
        ThreadClock(const Clock& card, const std::atomic<bool>& stopping) : card_(card), stopping_(stopping) {}
        duration now() const override { return stopping_.load() ? own_.now() : card_.now(); }
        void pause(duration d) const override { stopping_.load() ? own_.pause(d) : card_.pause(d); }

    private:
        const Clock& card_;
        const std::atomic<bool>& stopping_;
        SteadyClock own_;
    };

    std::atomic<bool> stopping{false};
    std::unique_ptr<Camera> camera;  // taken by the thread, under camera_mutex, once it stops
    std::mutex camera_mutex;
    ThreadClock clock;
    const CameraPace::Trigger trigger;  // the same at every opening: the run's settings say it

    mutable std::mutex mutex;
    std::condition_variable asked_changed;
    std::vector<std::uint8_t> newest;  // guarded by mutex, and so is every field up to the atomics
    Facts facts;                       // of the newest picture
    std::uint64_t asked = 0;           // the card waits for a picture numbered at least this
    std::uint64_t answered_for = 0;    // the ask the last trigger answers
    std::uint64_t first_after = 0;     // the first picture number that came after that trigger
    CameraIdentity identity;
    CameraPace pace;
    std::string last_failure;
    struct Queued {
        Facts facts;
        frame::NativeRef native;  // with keep_native
    };
    FrameQueue<Queued> queue;
    std::uint64_t not_queued = 0;        // frames a full queue dropped, over the whole run
    std::uint64_t waits = 0;             // of the card for a frame
    std::condition_variable frame_came;  // each frame wakes the card's wait

    // Guarded by mutex: the newest frame as the camera sent it, handed out as it is; the
    // thread writes the next one into a picture nobody holds any more.
    std::shared_ptr<frame::NativePicture> newest_native;
    const bool keep_native;
    bool queueing = false;         // a capture takes every frame, from the queue
    const frame::Layouts layouts;  // as the camera said once open

    std::atomic<std::uint64_t> number{0};
    std::atomic<Clock::duration::rep> arrived{0};   // when picture `number` came
    std::atomic<Clock::duration::rep> interval{0};  // the camera's frame interval when it came
    std::atomic<Clock::duration::rep> expected{0};  // the least time between frames, as the camera says
    std::atomic<bool> open{true};
    std::atomic<bool> every_frame{false};  // queueing, as the acquisition thread reads it

    std::mutex done_mutex;
    std::condition_variable done_changed;
    bool done = false;
};

std::uint64_t LiveSource::Shared::unanswered_ask()
{
    std::unique_lock lock(mutex);
    // An ask is unanswered until a trigger was sent for it and its frame came: a camera
    // lost on the way is triggered again once it is back.
    auto unanswered = [this] { return asked > answered_for || number.load() < first_after; };
    if (!asked_changed.wait_for(lock, LiveCamera::kTurn, [&] { return stopping.load() || unanswered(); }) ||
        stopping.load()) {
        return 0;
    }
    return asked;
}

void LiveSource::Shared::note(const LiveCamera& live)
{
    if (live.is_open() && open.load() && facts.opening == live.openings()) {
        return;  // nothing changed: the usual turn takes no lock
    }
    std::lock_guard lock(mutex);
    if (live.is_open() && !open.load()) {
        identity = camera->identity();
        pace = live.pace();
        expected.store(pace.frame_time().count());
    }
    last_failure = live.last_failure();
    open.store(live.is_open());
    facts.opening = std::max(facts.opening, live.openings());
}

void LiveSource::Shared::acquire()
{
    // Two buffers: the camera fills one while the card may copy the other.
    std::vector<std::uint8_t> filling(frame::kFrameBytes);
    std::shared_ptr<frame::NativePicture> filling_native =
        keep_native ? std::make_shared<frame::NativePicture>() : nullptr;
    LiveCamera live(*camera, clock);
    facts.opening = live.openings();
    std::uint64_t received = 0;
    bool every = false;  // what the camera was last told
    while (!stopping.load()) {
        if (every != every_frame.load()) {
            every = !every;
            camera->hand_over_every_frame(every);
        }
        if (trigger == CameraPace::Trigger::software && live.is_open() && !live.awaiting()) {
            if (const std::uint64_t wanted = unanswered_ask(); wanted != 0) {
                if (live.trigger()) {
                    std::lock_guard lock(mutex);
                    answered_for = wanted;
                    first_after = number.load() + 1;
                }
                note(live);
            }
            continue;
        }
        CameraFrame frame{CardPicture(filling.data(), filling.size()), filling_native.get()};
        const bool got = live.turn(frame);
        note(live);
        if (!got || stopping.load()) {
            continue;
        }
        received += 1 + static_cast<std::uint64_t>(std::max(0L, frame.passed_over));
        std::lock_guard lock(mutex);
        std::swap(filling, newest);
        if (keep_native) {
            std::swap(filling_native, newest_native);
            // Held by the card or a writer still, the last one stays theirs.
            if (!filling_native || filling_native.use_count() > 1) {
                filling_native = std::make_shared<frame::NativePicture>();
            }
        }
        facts = {number.load() + 1, frame.id, frame.timestamp, frame.exposure_us,
                 frame.gain,        received, live.openings()};
        facts.received -= not_queued;  // so that the record counts them dropped
        if (queueing && !queue.push(newest, {facts, newest_native}, newest_native ? newest_native->bytes.size() : 0)) {
            ++not_queued;
        }
        interval.store(live.interval().count());
        arrived.store(live.last_frame().count());
        number.fetch_add(1);
        frame_came.notify_all();
    }
}

base::Result<std::unique_ptr<LiveSource>> LiveSource::open(std::unique_ptr<Camera> camera, const Clock& clock,
                                                           bool keep_native)
{
    if (base::Result<void> opened = camera->open(); !opened) {
        return opened.error();
    }
    return std::unique_ptr<LiveSource>(new LiveSource(std::move(camera), clock, keep_native));
}

LiveSource::LiveSource(std::unique_ptr<Camera> camera, const Clock& clock, bool keep_native)
    : shared_(std::make_shared<Shared>(std::move(camera), clock, keep_native))
{
    thread_ = start_worker([shared = shared_] {
        shared->acquire();
        // Closed here rather than by the end of the program: a network camera that no
        // longer answers is closed through its library's retries, which the end does not
        // wait for.
        std::unique_ptr<Camera> closing;
        {
            std::lock_guard lock(shared->camera_mutex);
            closing = std::move(shared->camera);
        }
        closing->close();
        closing.reset();
        std::lock_guard lock(shared->done_mutex);
        shared->done = true;
        shared->done_changed.notify_all();
    });
}

LiveSource::~LiveSource()
{
    stop();
}

void LiveSource::stop()
{
    if (!thread_.joinable()) {
        return;
    }
    shared_->stopping.store(true);
    {
        std::lock_guard lock(shared_->mutex);
        shared_->asked_changed.notify_all();
    }
    {
        std::lock_guard lock(shared_->camera_mutex);
        if (shared_->camera) {
            shared_->camera->interrupt();
        }
    }
    std::unique_lock lock(shared_->done_mutex);
    if (shared_->done_changed.wait_for(lock, kStopWait, [this] { return shared_->done; })) {
        lock.unlock();
        thread_.join();
    } else {
        // The camera's library does not give its thread back: the program does not wait
        // for it to end; the thread keeps what it uses alive and ends when it can.
        thread_.detach();
    }
}

void LiveSource::render(std::uint64_t /*frame*/, CardPicture out)
{
    render_newest(out);
}

std::uint64_t LiveSource::render_newest(CardPicture out, Facts* facts, frame::NativeRef* native) const
{
    std::lock_guard lock(shared_->mutex);
    std::copy(shared_->newest.begin(), shared_->newest.end(), out.begin());
    if (facts != nullptr) {
        *facts = shared_->facts;
        facts->number = shared_->number.load();
    }
    if (native != nullptr) {
        *native = shared_->newest_native;
    }
    return shared_->number.load();
}

std::uint64_t LiveSource::hold(CardPicture out, Facts* facts, frame::NativeRef* native)
{
    {
        std::lock_guard lock(shared_->mutex);
        Shared::Queued oldest;
        if (shared_->queueing && shared_->queue.pop(out, oldest)) {
            if (facts != nullptr) {
                *facts = oldest.facts;
            }
            if (native != nullptr) {
                *native = std::move(oldest.native);
            }
            return oldest.facts.number;
        }
    }
    return render_newest(out, facts, native);
}

void LiveSource::start_queue()
{
    if (shared_->trigger == CameraPace::Trigger::software) {
        return;
    }
    std::lock_guard lock(shared_->mutex);
    shared_->queue.clear();
    shared_->queueing = true;
    shared_->every_frame.store(true);
}

void LiveSource::stop_queue()
{
    std::lock_guard lock(shared_->mutex);
    shared_->queueing = false;
    shared_->queue.clear();
    shared_->every_frame.store(false);
}

base::Result<frame::NativeRef> LiveSource::render_with_native(std::uint64_t /*frame*/, CardPicture out)
{
    frame::NativeRef native;
    render_newest(out, nullptr, &native);
    return native;
}

frame::Layouts LiveSource::native_layouts() const
{
    return shared_->keep_native ? shared_->layouts : VideoSource::native_layouts();
}

std::uint64_t LiveSource::newest() const
{
    return shared_->number.load();
}

bool LiveSource::has_signal() const
{
    if (shared_->trigger != CameraPace::Trigger::none) {
        return shared_->open.load();  // nothing comes until it is asked for
    }
    if (shared_->number.load() == 0) {
        return false;
    }
    const Clock::duration since{shared_->clock.now().count() - shared_->arrived.load()};
    const Clock::duration expected{std::max(shared_->interval.load(), shared_->expected.load())};
    return since <= frames_late(expected, kSignalLost);
}

void LiveSource::ask(std::uint64_t number) const
{
    if (shared_->trigger == CameraPace::Trigger::none) {
        return;
    }
    number = std::max<std::uint64_t>(number, 1);
    std::lock_guard lock(shared_->mutex);
    if (number <= shared_->asked) {
        return;
    }
    shared_->asked = number;
    if (shared_->trigger == CameraPace::Trigger::line) {
        // Nothing to send: the next frame the camera's input brings is the answer.
        shared_->answered_for = number;
        shared_->first_after = shared_->number.load() + 1;
    } else {
        shared_->asked_changed.notify_all();
    }
}

bool LiveSource::ready_locked(std::uint64_t number) const
{
    if (shared_->queueing) {
        return !shared_->queue.empty();  // each one queued is a frame the card has not held
    }
    number = std::max<std::uint64_t>(number, 1);
    if (shared_->trigger == CameraPace::Trigger::none) {
        return newest() >= number && has_signal();
    }
    return shared_->answered_for >= number && shared_->number.load() >= shared_->first_after;
}

bool LiveSource::ready(std::uint64_t number) const
{
    std::lock_guard lock(shared_->mutex);
    return ready_locked(number);
}

bool LiveSource::wait_ready(std::uint64_t number, Clock::duration most) const
{
    std::unique_lock lock(shared_->mutex);
    if (ready_locked(number)) {
        return true;
    }
    ++shared_->waits;
    return shared_->frame_came.wait_for(lock, most, [&] { return ready_locked(number); });
}

std::uint64_t LiveSource::waits() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->waits;
}

LiveSource::Status LiveSource::status() const
{
    const bool signal = has_signal();
    std::lock_guard lock(shared_->mutex);
    const State state = !shared_->open.load() ? State::reconnecting : signal ? State::live : State::lost;
    return {shared_->identity, shared_->pace, state, Clock::duration{shared_->interval.load()},
            shared_->open.load() ? std::string() : shared_->last_failure};
}

}  // namespace machine
