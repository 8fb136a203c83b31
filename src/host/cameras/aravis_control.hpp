// The control privilege of a GigE Vision camera, which one program holds at a time: a
// camera still held by an earlier run (one ended by a signal keeps it until the camera's
// heartbeat timeout runs out) is waited for, as long as that timeout, before it is refused.
#pragma once

#include <functional>
#include <string>

extern "C" {
#include <arv.h>
}

#include "base/result.hpp"

namespace host::cameras {

// Nothing to do for a camera that is not GigE Vision or whose control Aravis already
// took; otherwise takes it as soon as the holder lets go, within the camera's heartbeat
// timeout, having said so through `notice` (when set) so that nobody takes the wait for a
// hang. The reason, with Aravis's, when it cannot. It runs on the opening's own thread,
// which a stop leaves to end alone.
base::Result<void> take_control(ArvDevice* device, const std::function<void(const std::string&)>& notice);

}  // namespace host::cameras
