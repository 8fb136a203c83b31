// A V4L2 device's controls (exposure, gain, white balance...) through the control ioctls:
// what each is, its value now, and setting one as a `NAME=VALUE` setting asks, checked
// against what the driver says of it first and read back after. Names are the driver's,
// in lower case with underscores, as v4l2-ctl writes them: "Exposure Time, Absolute" is
// exposure_time_absolute.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "host/cameras/v4l2_device.hpp"

namespace host::cameras {

struct V4l2Control {
    enum class Type { integer, integer64, boolean, menu, integer_menu, bitmask, button, string, other };

    std::uint32_t id = 0;
    std::string name;   // as a setting names it
    std::string label;  // as the driver writes it
    Type type = Type::other;
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    std::uint64_t step = 0;
    std::int64_t default_value = 0;
    std::uint32_t flags = 0;  // V4L2_CTRL_FLAG_*
    bool compound = false;    // an array or a structure, which a setting cannot write
    // For a menu: each entry's index and its name (or number, for an integer menu).
    std::vector<std::pair<std::int64_t, std::string>> entries;
};

// "Exposure Time, Absolute" as exposure_time_absolute.
std::string control_name(std::string_view label);

// Every control the device has and has not disabled, in the driver's order, without the
// headings of its classes.
base::Result<std::vector<V4l2Control>> query_controls(const V4l2Device& device);

// The control's value now, as a setting would write it; the driver's reason otherwise.
base::Result<std::string> read_control(const V4l2Device& device, const V4l2Control& control);

// Sets the settings in order, at `path`; the device is opened only when there are some.
// One that names no control of the device is refused as "NAME: <unknown>"; one whose
// value is outside what the driver says of the control, or that the driver refuses or
// changes, as "NAME=VALUE: why", with the driver's reason when it gives one.
base::Result<void> set_controls(const std::string& path,
                                const std::vector<std::pair<std::string, std::string>>& settings,
                                std::string_view unknown);

}  // namespace host::cameras
