/*
 * Asks Aravis to refresh its device list, copies each entry into strings of its own and sorts them
 * by ID; the default camera is then the first of that sorted list.
 */
#include "host/cameras/aravis_discovery.hpp"

#include <algorithm>

extern "C" {
#include <arv.h>
}

#include "machine/grabber/natural_order.hpp"

namespace host::cameras {
namespace {

// A null from Aravis becomes an empty field, since a std::string must not be built from a null
// pointer.
std::string text(const char* value)
{
    return value != nullptr ? value : "";
}

}  // namespace

std::vector<FoundCamera> list_genicam_cameras()
{
    arv_update_device_list();
    std::vector<FoundCamera> cameras;
    const unsigned count = arv_get_n_devices();
    for (unsigned i = 0; i < count; ++i) {
        cameras.push_back({text(arv_get_device_id(i)), text(arv_get_device_address(i)), text(arv_get_device_vendor(i)),
                           text(arv_get_device_model(i)), text(arv_get_device_serial_nbr(i)),
                           text(arv_get_device_protocol(i))});
    }
    std::sort(cameras.begin(), cameras.end(),
              [](const FoundCamera& a, const FoundCamera& b) { return machine::natural_less(a.id, b.id); });
    return cameras;
}

std::string first_genicam_camera()
{
    const std::vector<FoundCamera> cameras = list_genicam_cameras();
    return cameras.empty() ? "" : cameras.front().id;
}

}  // namespace host::cameras
