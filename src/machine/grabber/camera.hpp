// A live camera or stream as the machine's camera core (live_camera.hpp) drives it: a
// back-end that opens the camera, reads one frame with a deadline, and says when the
// camera is lost. When a silent camera counts as lost and when a lost one is opened
// again are the core's to decide, the same for every back-end. The host implements it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "base/result.hpp"
#include "frame/native_picture.hpp"
#include "machine/grabber/video_source.hpp"

namespace machine {

// One frame as a back-end hands it over: the card's picture, and what the camera says of it.
struct CameraFrame {
    explicit CameraFrame(CardPicture p, frame::NativePicture* n = nullptr) : picture(p), native(n) {}
    CardPicture picture;                                // written by read(): the frame as the card's 512 x 256 grey
    frame::NativePicture* native;                       // when set, read() writes the frame as the camera sent it
    std::optional<std::uint64_t> id;                    // the camera's own number for it
    std::optional<std::chrono::nanoseconds> timestamp;  // when it was taken, on the camera's clock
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
    // Lets go of what open() took; nothing when it is not open.
    virtual void close() = 0;
    // From another thread: an open() or read() in progress, and every later one, returns soon.
    virtual void interrupt() = 0;
    // Once open, the layouts its frames take as the camera sends them (CameraFrame::native),
    // as far as the camera says before they come; empty when only its frames will tell.
    virtual frame::Layouts native_layouts() const { return {}; }
};

}  // namespace machine
