// What --source names as a V4L2 device: v4l2:PATH[,name=value,...], or a bare path that is
// a V4L2 character device; the settings are those of FFmpeg's v4l2 input (input_format,
// video_size, framerate, ...).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host::cameras {

struct V4l2Source {
    std::string path;
    std::vector<std::pair<std::string, std::string>> settings;
};

// Whether `source` is meant for a V4L2 device: "v4l2:..." or a character device of the
// video4linux kind (looked at, not opened).
bool names_v4l2(const std::string& source);
// The device and its settings, or nullopt with `error` saying what is wrong.
std::optional<V4l2Source> parse_v4l2(const std::string& source, std::string& error);

}  // namespace host::cameras
