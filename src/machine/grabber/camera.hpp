// A live camera or stream as the machine's camera core (live_camera.hpp) drives it: a
// back-end that opens the camera, reads one frame with a deadline, sends a software
// trigger, and says when the camera is lost. When a silent camera counts as lost and when
// a lost one is opened again are the core's to decide, the same for every back-end. The
// host implements it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "frame/native_picture.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/video_source.hpp"
#include "text/translate.hpp"

namespace machine {

// One frame as a back-end hands it over: the card's picture, and what the camera says of it.
struct CameraFrame {
    explicit CameraFrame(CardPicture p, frame::NativePicture* n = nullptr) : picture(p), native(n) {}
    CardPicture picture;           // written by read(): the frame as the card's 512 x 256 grey
    frame::NativePicture* native;  // when set, read() writes the frame as the camera sent it
    // The camera's own number for it: a GenICam frame id (counting on past a 16-bit
    // wrap), a V4L2 buffer's sequence.
    std::optional<std::uint64_t> id;
    // When it was taken, on the source's own clock: the camera's timestamp, a V4L2
    // buffer's, a stream's presentation time.
    std::optional<std::chrono::nanoseconds> timestamp;
    std::optional<double> exposure_us;  // read back from the camera as the frame came
    std::optional<double> gain;
    // Frames the back-end had received before this one and passed over for it (older ones
    // still queued): delivered by the camera, so not counted dropped.
    long passed_over = 0;
};

// What a camera says of its own pace once it is open, so that a slow or triggered camera
// is not taken for a lost one.
struct CameraPace {
    enum class Trigger { none, software, line };
    Trigger trigger = Trigger::none;  // software: a frame comes for each trigger(); line: on the camera's input
    Clock::duration frame_period{0};  // from its frame rate; zero when it does not say
    Clock::duration exposure{0};      // zero when it does not say
    // The least time between two frames: a long exposure holds the camera up past its period.
    Clock::duration frame_time() const { return std::max(frame_period, exposure); }
};

// What messages and the caption call a source.
struct CameraIdentity {
    enum class Kind { camera, stream };
    Kind kind = Kind::camera;
    std::string id;     // Aravis-Fake-GV01, /dev/video0, the stream's host
    std::string model;  // the camera's model or a V4L2 device's card name; may be empty
};

class Camera {
public:
    enum class Read { picture, nothing, lost };

    virtual ~Camera() = default;
    // Opens the camera with its settings and starts it delivering; also after close(),
    // to get a lost camera back. The reason, in the camera's or its library's words.
    virtual base::Result<void> open() = 0;
    // Waits at most about `wait` for the camera's next frame (it may give up sooner).
    // nothing: no frame yet; lost: the camera is gone, or ended, and must be closed.
    virtual Read read(CameraFrame& frame, std::chrono::milliseconds wait) = 0;
    // Lets go of what open() took, and puts back what it changed that the user did not
    // ask to keep; nothing when it is not open.
    virtual void close() = 0;
    // From another thread: an open() or read() in progress, and every later one, returns soon.
    virtual void interrupt() = 0;
    // Of the camera as last opened (before that, as far as its settings say).
    virtual CameraPace pace() const { return {}; }
    virtual CameraIdentity identity() const { return {}; }
    // For a camera whose pace says Trigger::software: throws away what it has queued, then
    // has it take one frame. A failure means the camera is lost.
    virtual base::Result<void> trigger()
    {
        return base::Failure{std::string(text::tr("the camera has no software trigger"))};
    }
    // Once open, the layouts its frames take as the camera sends them (CameraFrame::native),
    // as far as the camera says before they come; empty when only its frames will tell.
    virtual frame::Layouts native_layouts() const { return {}; }
    // From the thread that reads: true, read() hands over every frame in the order they
    // came, for a capture that takes each one; false (at first), the newest, passing over
    // older ones still queued.
    virtual void hand_over_every_frame(bool every) { static_cast<void>(every); }
};

}  // namespace machine
