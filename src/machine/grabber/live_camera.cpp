#include "machine/grabber/live_camera.hpp"

namespace machine {

LiveCamera::LiveCamera(Camera& camera, const Clock& clock) : camera_(camera), clock_(clock), opened_at_(clock.now()) {}

// The interval is counted between two frames of one opening: the time the first one took
// is the camera's start (connecting, negotiating, its first exposure), not its frame rate,
// so until the second the camera has the floor alone.
Clock::duration LiveCamera::lost_at() const
{
    return (delivered_ ? last_frame_ : opened_at_) + frames_late(interval_, kSilence);
}

void LiveCamera::lose(Clock::duration now)
{
    camera_.close();
    open_ = false;
    retry_at_ = delivered_ ? now : now + kRetryEvery;
}

bool LiveCamera::turn(CameraFrame& frame)
{
    const Clock::duration now = clock_.now();
    if (!open_) {
        if (now < retry_at_) {
            clock_.pause(std::min(retry_at_ - now, kTurn));
            return false;
        }
        const base::Result<void> opened = camera_.open();
        const Clock::duration after = clock_.now();
        if (!opened) {
            retry_at_ = after + kRetryEvery;
            return false;
        }
        open_ = true;
        delivered_ = false;
        interval_ = Clock::duration::zero();
        opened_at_ = after;
        return false;
    }
    const Clock::duration deadline = lost_at();
    if (now >= deadline) {
        lose(now);
        return false;
    }
    switch (camera_.read(frame, std::chrono::ceil<std::chrono::milliseconds>(deadline - now))) {
    case Camera::Read::picture: {
        const Clock::duration at = clock_.now();
        if (delivered_) {
            interval_ = at - last_frame_;
        }
        delivered_ = true;
        last_frame_ = at;
        return true;
    }
    case Camera::Read::lost:
        lose(clock_.now());
        return false;
    case Camera::Read::nothing:
        break;
    }
    return false;
}

}  // namespace machine
