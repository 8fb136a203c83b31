// A camera as the simulated card's live signal. A thread of its own turns the camera's
// core (live_camera.hpp), takes its frames as they come and keeps only the newest; the
// card's pace is the camera's: a frame is ready when the camera has delivered one the card
// has not held yet.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/result.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/camera.hpp"
#include "machine/grabber/video_source.hpp"

namespace machine {

class LiveSource final : public VideoSource {
public:
    // The card loses the signal after this long without a frame, or frames_late.
    static constexpr Clock::duration kSignalLost = std::chrono::milliseconds(500);

    // Opens the camera, then starts its thread; the camera's reason when it cannot be
    // opened. `clock` stamps the frames as they arrive: it must be safe to read from
    // another thread. With `keep_native`, each frame is kept as the camera sent it too.
    static base::Result<std::unique_ptr<LiveSource>> open(std::unique_ptr<Camera> camera, const Clock& clock,
                                                          bool keep_native = false);
    ~LiveSource() override;
    LiveSource(const LiveSource&) = delete;
    LiveSource& operator=(const LiveSource&) = delete;

    // The newest picture, whatever `frame` asks (black before the first one).
    void render(std::uint64_t frame, CardPicture out) override;
    // The same, returning the number of the picture copied; and, with `native`, that
    // picture as the camera sent it (null when the source does not keep those).
    std::uint64_t render_newest(CardPicture out, frame::NativeRef* native = nullptr) const;
    base::Result<frame::NativeRef> render_with_native(std::uint64_t frame, CardPicture out) override;
    frame::Layouts native_layouts() const override;

    // Pictures are numbered from 1 as they arrive; 0 before the first one.
    std::uint64_t newest() const;
    // Whether the camera is still delivering: its last picture is recent, counted in its own
    // frame interval, so that a slow camera is not taken for a lost one.
    bool has_signal() const;
    // Whether picture `number` or a later one has come and the camera is still delivering.
    bool ready(std::uint64_t number) const { return newest() >= std::max<std::uint64_t>(number, 1) && has_signal(); }

private:
    struct Shared;
    LiveSource(std::unique_ptr<Camera> camera, const Clock& clock, bool keep_native);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace machine
