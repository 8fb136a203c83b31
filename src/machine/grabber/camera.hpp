// A live camera or stream as the emulated PC sees it: something that hands over its next
// picture, already at the card's size, when it has one. The host implements it.
#pragma once

#include <chrono>

#include "machine/grabber/video_source.hpp"

namespace machine {

class Camera {
public:
    enum class Grab { picture, nothing };

    virtual ~Camera() = default;
    // Waits at most about `timeout` for the camera's next picture and writes it into `out`
    // (512 x 256 grey). nothing: no picture came (none yet, the camera is gone, or
    // interrupt() was called); the camera gets itself back, if it can, on later calls.
    virtual Grab grab(CardPicture out, std::chrono::milliseconds timeout) = 0;
    // From another thread: a grab in progress, and every later one, returns soon.
    virtual void interrupt() = 0;
};

}  // namespace machine
