#include "app/source_setup.hpp"

#include "host/cameras/aravis_camera.hpp"
#include "host/cameras/genicam_spec.hpp"
#include "machine/grabber/live_source.hpp"

namespace app {

std::unique_ptr<machine::VideoSource> open_source(const std::string& source, machine::VideoTiming timing,
                                                  const machine::Clock& clock, std::string& error)
{
    if (!host::cameras::names_genicam(source)) {
        return machine::open_video_source(source, timing, clock, error);
    }
    std::string why;
    std::unique_ptr<machine::Camera> camera;
    if (auto spec = host::cameras::parse_genicam(source, why)) {
        camera = host::cameras::AravisCamera::open(*spec, why);
    }
    if (!camera) {
        error = "cannot use the source " + source + ": " + why;
        return nullptr;
    }
    // A camera keeps its own pace: the card's timing does not apply to it.
    return std::make_unique<machine::LiveSource>(std::move(camera), clock);
}

}  // namespace app
