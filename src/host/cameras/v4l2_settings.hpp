// The settings after v4l2:DEVICE, shared between FFmpeg's v4l2 input (input_format,
// video_size, framerate...) and the device's own controls (exposure_time_absolute, gain...):
// a name of the v4l2 input's own is its, any other names a control.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace host::cameras {

using NamedValues = std::vector<std::pair<std::string, std::string>>;

struct V4l2Settings {
    NamedValues input;     // for FFmpeg's v4l2 input, in the order written
    NamedValues controls;  // for the device, in the order written
};

// FFmpeg's list_formats and list_standards print their lists where framegrab does not show
// them, and end the opening: they are refused, list_formats pointing at what lists formats.
base::Result<V4l2Settings> split_v4l2_settings(const std::string& path, const NamedValues& settings);

}  // namespace host::cameras
