// A camera as the simulated card's live signal. A thread of its own turns the camera's
// core (live_camera.hpp), takes its frames as they come and keeps only the newest, or
// while a capture queues them every one (frame_queue.hpp); the card's pace is the
// camera's: a frame is ready when the camera has delivered one the card has not held yet,
// and for a triggered camera one that came after the card asked for it (the thread sends
// a software trigger for each).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/result.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/camera.hpp"
#include "machine/grabber/frame_queue.hpp"
#include "machine/grabber/video_source.hpp"

namespace machine {

class LiveSource final : public VideoSource, public FrameQueueing {
public:
    // The card loses the signal after this long without a frame, or frames_late.
    static constexpr Clock::duration kSignalLost = std::chrono::milliseconds(500);

    // What the camera said of one picture, and where it stands in the camera's run.
    struct Facts {
        std::uint64_t number = 0;  // as newest() counts; 0 before the first picture
        std::optional<std::uint64_t> id;
        std::optional<std::chrono::nanoseconds> timestamp;
        std::optional<double> exposure_us;
        std::optional<double> gain;
        // Frames the camera delivered up to this one, passed over or not; those a full
        // queue dropped are not counted, so that they show as dropped.
        std::uint64_t received = 0;
        long opening = 0;  // which opening of the camera it came from, from 1
    };

    enum class State { live, lost, reconnecting };
    struct Status {
        CameraIdentity identity;
        CameraPace pace;
        State state = State::live;
        Clock::duration interval{0};  // between its last two frames; zero when not known
        std::string last_failure;     // why it could not be opened again, while it cannot
    };

    // Opens the camera, then starts its thread; the camera's reason when it cannot be
    // opened. `clock` stamps the frames as they arrive: it must be safe to read from
    // another thread. With `keep_native`, each frame is kept as the camera sent it too.
    static base::Result<std::unique_ptr<LiveSource>> open(std::unique_ptr<Camera> camera, const Clock& clock,
                                                          bool keep_native = false);
    ~LiveSource() override;
    LiveSource(const LiveSource&) = delete;
    LiveSource& operator=(const LiveSource&) = delete;

    // Ends the thread and closes the camera, as the destructor does, for a way out that
    // does not unwind (a signal's): what the run changed in the camera is put back. The
    // newest picture stays.
    void stop();

    // The newest picture, whatever `frame` asks (black before the first one).
    void render(std::uint64_t frame, CardPicture out) override;
    // The same, returning the number of the picture copied; with `facts` what the camera
    // said of it, and with `native` that picture as the camera sent it (null when the
    // source does not keep those).
    std::uint64_t render_newest(CardPicture out, Facts* facts = nullptr, frame::NativeRef* native = nullptr) const;
    base::Result<frame::NativeRef> render_with_native(std::uint64_t frame, CardPicture out) override;
    frame::Layouts native_layouts() const override;
    // The picture a freeze holds: the oldest queued while a capture queues every frame,
    // otherwise the newest; as render_newest.
    std::uint64_t hold(CardPicture out, Facts* facts = nullptr, frame::NativeRef* native = nullptr);

    // For a triggered camera by software, whose every frame is one the card asked for,
    // queueing changes nothing.
    void start_queue() override;
    void stop_queue() override;

    // Pictures are numbered from 1 as they arrive; 0 before the first one.
    std::uint64_t newest() const;
    // Whether the camera is still delivering: its last picture is recent, counted in its own
    // pace, so that a slow camera is not taken for a lost one. A triggered camera, silent
    // until it is asked for a frame, has a signal while it is open.
    bool has_signal() const;
    // The card waits for picture `number` or a later one: a triggered camera is asked for
    // a new frame (once for each number); nothing for a free-running one.
    void ask(std::uint64_t number) const;
    // Whether picture `number` or a later one has come and the camera is still delivering;
    // for a triggered camera, one that came after it was asked for.
    bool ready(std::uint64_t number) const;
    // Waits at most `most` for ready(number), woken as soon as a frame comes.
    bool wait_ready(std::uint64_t number, Clock::duration most) const;
    // How many of those waits began without the frame there: the card waiting on the camera.
    std::uint64_t waits() const;
    Status status() const;

private:
    struct Shared;
    // ready(), with the source's mutex held.
    bool ready_locked(std::uint64_t number) const;
    LiveSource(std::unique_ptr<Camera> camera, const Clock& clock, bool keep_native);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace machine
