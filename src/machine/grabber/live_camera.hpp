// The rules every live camera follows, whatever its back-end, on the machine's clock: how
// long a frame may take before the camera counts as lost (counted in its own pace, and
// only while a frame is due: a triggered camera is silent between triggers), when a lost
// camera is opened again, what its frame interval is, and the software trigger.
#pragma once

#include <algorithm>
#include <chrono>
#include <string>

#include "machine/clock.hpp"
#include "machine/grabber/camera.hpp"

namespace machine {

// How late a frame may be for a camera whose frames come `interval` apart: four
// intervals, so that a slow camera is not taken for a lost one, and never less than `floor`.
constexpr Clock::duration frames_late(Clock::duration interval, Clock::duration floor)
{
    return std::max(floor, 4 * interval);
}

class LiveCamera {
public:
    // A camera that sends nothing for this long (or frames_late) is closed and opened again.
    static constexpr Clock::duration kSilence = std::chrono::seconds(2);
    // How soon a camera is tried again after an opening that failed, or a loss before it
    // gave any frame (a server that answers and hangs up is not hammered). One that was
    // delivering is tried again at once.
    static constexpr Clock::duration kRetryEvery = std::chrono::milliseconds(500);
    // The longest the core itself waits in one turn, so that a stop is seen soon.
    static constexpr Clock::duration kTurn = std::chrono::milliseconds(100);

    // `camera` has been opened: a first opening that fails is its owner's to report.
    LiveCamera(Camera& camera, const Clock& clock);

    // One turn: true with a new frame in `frame`; false when none came in this turn (not
    // yet, or the camera was lost, or it is being opened again). A camera triggered by
    // software is read only while a trigger waits for its frame.
    bool turn(CameraFrame& frame);
    // Sends the software trigger for one frame; false when the camera turned out lost.
    bool trigger();
    // Whether a trigger sent has not had its frame yet.
    bool awaiting() const { return awaiting_; }

    bool is_open() const { return open_; }
    // Openings that succeeded, the first one included.
    long openings() const { return openings_; }
    // Why the last opening failed; empty once one succeeds.
    const std::string& last_failure() const { return last_failure_; }
    // As the camera said at its last opening.
    const CameraPace& pace() const { return pace_; }
    // When the last frame came.
    Clock::duration last_frame() const { return last_frame_; }
    // Between the last two frames of the present opening; zero before its second frame,
    // and for a triggered camera, whose frames come when they are asked for.
    Clock::duration interval() const { return interval_; }

private:
    Clock::duration lost_at() const;
    void lose(Clock::duration now);

    Camera& camera_;
    const Clock& clock_;
    CameraPace pace_;
    bool open_ = true;
    long openings_ = 1;
    std::string last_failure_;
    bool delivered_ = false;  // a frame came since the camera was opened
    bool awaiting_ = false;
    Clock::duration opened_at_;
    Clock::duration triggered_at_{0};
    Clock::duration last_frame_{0};
    Clock::duration interval_{0};
    Clock::duration retry_at_{0};
};

}  // namespace machine
