#include "machine/grabber/live_camera.hpp"

namespace machine {

LiveCamera::LiveCamera(Camera& camera, const Clock& clock)
    : camera_(camera), clock_(clock), pace_(camera.pace()), opened_at_(clock.now())
{
}

// The interval is counted between two frames of one opening: the time the first one took
// is the camera's start (connecting, negotiating, its first exposure), not its frame rate,
// so until the second the camera has its own word for its pace, and the floor.
Clock::duration LiveCamera::lost_at() const
{
    switch (pace_.trigger) {
    case CameraPace::Trigger::software:
        return triggered_at_ + frames_late(pace_.exposure, kSilence);
    case CameraPace::Trigger::line:
        return Clock::duration::max();  // nothing is due until the camera's input fires
    case CameraPace::Trigger::none:
        break;
    }
    const Clock::duration expected = std::max(interval_, pace_.frame_time());
    return (delivered_ ? last_frame_ : opened_at_) + frames_late(expected, kSilence);
}

void LiveCamera::lose(Clock::duration now)
{
    camera_.close();
    open_ = false;
    awaiting_ = false;
    retry_at_ = delivered_ ? now : now + kRetryEvery;
}

bool LiveCamera::trigger()
{
    if (!open_) {
        return false;
    }
    if (!camera_.trigger()) {
        lose(clock_.now());
        return false;
    }
    awaiting_ = true;
    triggered_at_ = clock_.now();
    return true;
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
            last_failure_ = opened.error().reason;
            retry_at_ = after + kRetryEvery;
            return false;
        }
        open_ = true;
        ++openings_;
        last_failure_.clear();
        pace_ = camera_.pace();
        delivered_ = false;
        interval_ = Clock::duration::zero();
        opened_at_ = after;
        return false;
    }
    if (pace_.trigger == CameraPace::Trigger::software && !awaiting_) {
        return false;  // nothing is due
    }
    const Clock::duration deadline = lost_at();
    if (now >= deadline) {
        lose(now);
        return false;
    }
    // Without a deadline the back-end still returns within its own short wait.
    const Clock::duration wait = deadline == Clock::duration::max() ? kSilence : deadline - now;
    switch (camera_.read(frame, std::chrono::ceil<std::chrono::milliseconds>(wait))) {
    case Camera::Read::picture: {
        const Clock::duration at = clock_.now();
        if (delivered_ && pace_.trigger == CameraPace::Trigger::none) {
            interval_ = at - last_frame_;
        }
        delivered_ = true;
        awaiting_ = false;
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
