#include "app/source_setup.hpp"

#include "host/cameras/aravis_camera.hpp"
#include "host/cameras/genicam_source.hpp"
#include "host/cameras/v4l2_camera.hpp"
#include "host/cameras/v4l2_source.hpp"
#include "machine/grabber/live_source.hpp"
#include "machine/grabber/stream_camera.hpp"
#include "media/network_stream.hpp"

namespace app {

std::unique_ptr<machine::VideoSource> open_source(const std::string& source, machine::VideoTiming timing,
                                                  const machine::Clock& clock, std::string& error)
{
    const std::string scheme = media::url_scheme(source);
    const bool v4l2 = host::cameras::names_v4l2(source);
    if (!host::cameras::names_genicam(source) && !v4l2 && scheme.empty()) {
        return machine::open_video_source(source, timing, clock, error);
    }
    std::string why;
    std::unique_ptr<machine::Camera> camera;
    if (v4l2) {
        if (auto wanted = host::cameras::parse_v4l2(source, why)) {
            camera = host::cameras::V4l2Camera::open(*wanted, why);
        }
    } else if (!scheme.empty()) {
        if (media::stream_scheme_usable(scheme)) {
            camera = machine::StreamCamera::open(source, why);
        } else {
            why = scheme + " is not a kind of stream framegrab opens (rtsp, http, https, udp, srt where the "
                           "libraries have them)";
        }
    } else if (auto wanted = host::cameras::parse_genicam(source, why)) {
        camera = host::cameras::AravisCamera::open(*wanted, why);
    }
    if (!camera) {
        error = "cannot use the source " + source + ": " + why;
        return nullptr;
    }
    // A camera keeps its own pace: the card's timing does not apply to it.
    return std::make_unique<machine::LiveSource>(std::move(camera), clock);
}

}  // namespace app
