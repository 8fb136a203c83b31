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
        : camera(std::move(c)), clock(k, stopping), newest(frame::kFrameBytes), keep_native(keep),
          layouts(camera->native_layouts())
    {
    }

    void acquire();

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

    mutable std::mutex mutex;
    std::vector<std::uint8_t> newest;  // guarded by mutex
    // Guarded by mutex: the newest frame as the camera sent it, handed out as it is; the
    // thread writes the next one into a picture nobody holds any more.
    std::shared_ptr<frame::NativePicture> newest_native;
    const bool keep_native;
    const frame::Layouts layouts;  // as the camera said once open
    std::atomic<std::uint64_t> number{0};
    std::atomic<Clock::duration::rep> arrived{0};   // when picture `number` came
    std::atomic<Clock::duration::rep> interval{0};  // the camera's frame interval when it came

    std::mutex done_mutex;
    std::condition_variable done_changed;
    bool done = false;
};

void LiveSource::Shared::acquire()
{
    // Two buffers: the camera fills one while the card may copy the other.
    std::vector<std::uint8_t> filling(frame::kFrameBytes);
    std::shared_ptr<frame::NativePicture> filling_native =
        keep_native ? std::make_shared<frame::NativePicture>() : nullptr;
    LiveCamera live(*camera, clock);
    while (!stopping.load()) {
        CameraFrame frame{CardPicture(filling.data(), filling.size()), filling_native.get()};
        if (!live.turn(frame) || stopping.load()) {
            continue;
        }
        std::lock_guard lock(mutex);
        std::swap(filling, newest);
        if (keep_native) {
            std::swap(filling_native, newest_native);
            // Held by the card or a writer still, the last one stays theirs.
            if (!filling_native || filling_native.use_count() > 1) {
                filling_native = std::make_shared<frame::NativePicture>();
            }
        }
        interval.store(live.interval().count());
        arrived.store(live.last_frame().count());
        number.fetch_add(1);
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
    shared_->stopping.store(true);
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

std::uint64_t LiveSource::render_newest(CardPicture out, frame::NativeRef* native) const
{
    std::lock_guard lock(shared_->mutex);
    std::copy(shared_->newest.begin(), shared_->newest.end(), out.begin());
    if (native != nullptr) {
        *native = shared_->newest_native;
    }
    return shared_->number.load();
}

base::Result<frame::NativeRef> LiveSource::render_with_native(std::uint64_t /*frame*/, CardPicture out)
{
    frame::NativeRef native;
    render_newest(out, &native);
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
    if (shared_->number.load() == 0) {
        return false;
    }
    const Clock::duration since{shared_->clock.now().count() - shared_->arrived.load()};
    return since <= frames_late(Clock::duration{shared_->interval.load()}, kSignalLost);
}

}  // namespace machine
