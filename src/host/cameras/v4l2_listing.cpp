#include "host/cameras/v4l2_listing.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "machine/grabber/natural_order.hpp"

namespace host::cameras {
namespace {

// Where the kernel's device nodes are, and the major number of every video4linux one
// (video, vbi, radio, sub-devices: the capability says which capture video). Links to
// them (a /dev/webcam a rule made, say) are passed over: their device is listed already.
constexpr const char* kDevices = "/dev";
constexpr unsigned kVideo4LinuxMajor = 81;

std::vector<std::string> video4linux_nodes()
{
    std::vector<std::string> paths;
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(kDevices), ::closedir);
    if (!folder) {
        return paths;
    }
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string path = std::string(kDevices) + "/" + entry->d_name;
        struct stat status {};
        if (entry->d_name[0] != '.' && ::lstat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode) &&
            major(status.st_rdev) == kVideo4LinuxMajor) {
            paths.push_back(path);
        }
    }
    std::sort(paths.begin(), paths.end(), machine::natural_less);
    return paths;
}

}  // namespace

V4l2Listing list_v4l2_devices()
{
    V4l2Listing listing;
    for (const std::string& path : video4linux_nodes()) {
        base::Result<V4l2Device> device = V4l2Device::open(path);
        if (!device) {
            listing.failures.push_back(device.error());
            continue;
        }
        base::Result<V4l2Capability> capability = device->capability();
        if (!capability) {
            listing.failures.push_back(capability.error());
        } else if (capability->captures) {
            listing.devices.push_back({path, *capability, device->formats()});
        }
    }
    return listing;
}

}  // namespace host::cameras
