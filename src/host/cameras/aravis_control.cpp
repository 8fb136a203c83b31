#include "host/cameras/aravis_control.hpp"

#include <chrono>
#include <cstdio>
#include <thread>

namespace host::cameras {
namespace {

// The bootstrap register every GigE Vision camera holds its heartbeat timeout in, in
// milliseconds, and what the standard makes it when it cannot be read.
constexpr guint64 kHeartbeatTimeoutRegister = 0x0938;
constexpr guint32 kDefaultHeartbeatTimeoutMs = 3000;
// Between two attempts: a camera lets go only when its timeout runs out.
constexpr std::chrono::milliseconds kRetryEvery{200};

std::string seconds(guint32 milliseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", milliseconds / 1000.0);
    return text;
}

}  // namespace

base::Result<void> take_control(ArvDevice* device, const std::function<void(const std::string&)>& notice)
{
    if (ARV_IS_GV_DEVICE(device) == FALSE || arv_gv_device_is_controller(ARV_GV_DEVICE(device)) != FALSE) {
        return {};
    }
    guint32 timeout_ms = 0;
    if (arv_device_read_register(device, kHeartbeatTimeoutRegister, &timeout_ms, nullptr) == FALSE || timeout_ms == 0) {
        timeout_ms = kDefaultHeartbeatTimeoutMs;
    }
    if (notice) {
        notice("another program holds the camera's control (an earlier run that did not let go?): waiting up to " +
               seconds(timeout_ms) + ", the camera's heartbeat timeout, for it to let go");
    }
    using Steady = std::chrono::steady_clock;
    const Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(timeout_ms);
    std::string why = "the camera does not answer";
    while (true) {
        GError* error = nullptr;
        if (arv_gv_device_take_control(ARV_GV_DEVICE(device), &error) != FALSE) {
            return {};
        }
        if (error != nullptr) {
            why = error->message;
            g_clear_error(&error);
        }
        if (Steady::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(kRetryEvery);
    }
    return base::Failure{"another program controls the camera, still after " + seconds(timeout_ms) +
                         " (its heartbeat timeout): " + why};
}

}  // namespace host::cameras
