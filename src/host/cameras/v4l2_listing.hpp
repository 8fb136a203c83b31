// The V4L2 capture devices of the machine: every video4linux character device in /dev that
// captures video, with what it says of itself and the formats and sizes it has.
#pragma once

#include <string>
#include <vector>

#include "base/result.hpp"
#include "host/cameras/v4l2_device.hpp"

namespace host::cameras {

struct FoundV4l2Device {
    std::string path;
    V4l2Capability capability;
    std::vector<V4l2Format> formats;
};

struct V4l2Listing {
    std::vector<FoundV4l2Device> devices;  // in natural order of their paths (video2 before video10)
    std::vector<base::Failure> failures;   // a device that could not be looked at, "PATH: why"
};

V4l2Listing list_v4l2_devices();

}  // namespace host::cameras
