/*
 * Recognises a V4L2 source, by its prefix or by what the path is on disk, and splits it into a
 * device path and ordered settings. A string without the prefix is taken whole as the path.
 */
#include "host/cameras/v4l2_source.hpp"

#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace host::cameras {
namespace {

constexpr std::string_view kPrefix = "v4l2:";
// The character-device major number Linux gives every video4linux device.
constexpr unsigned kVideo4LinuxMajor = 81;

bool is_v4l2_device(const std::string& path)
{
    struct stat status {};
    // stat follows links, so a symbolic link to a video device counts too; a path that cannot be
    // looked up does not.
    return ::stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode) && major(status.st_rdev) == kVideo4LinuxMajor;
}

}  // namespace

bool names_v4l2(const std::string& source)
{
    return source.starts_with(kPrefix) || is_v4l2_device(source);
}

std::optional<V4l2Source> parse_v4l2(const std::string& source, std::string& error)
{
    if (!source.starts_with(kPrefix)) {
        // No splitting here, so a comma in a bare path stays part of it.
        return V4l2Source{source, {}};
    }
    V4l2Source wanted;
    std::istringstream parts(source.substr(kPrefix.size()));
    std::getline(parts, wanted.path, ',');
    if (wanted.path.empty()) {
        error = "v4l2: needs the device, as in v4l2:/dev/video0";
        return std::nullopt;
    }
    for (std::string part; std::getline(parts, part, ',');) {
        // "framerate=30" gives "framerate" and "30"; a part lacking a name, a value or the '=' is
        // refused.
        const std::size_t equals = part.find('=');
        if (equals == 0 || equals == std::string::npos || equals + 1 == part.size()) {
            error = "a device setting is written name=value, not \"" + part + "\"";
            return std::nullopt;
        }
        wanted.settings.emplace_back(part.substr(0, equals), part.substr(equals + 1));
    }
    return wanted;
}

}  // namespace host::cameras
