/*
 * Turns what the two camera back-ends report into one common row type, whatever the kind of
 * source. Each function asks its back-end once, moves the strings out of the answer and returns
 * the rows in the order received; source_kinds() hangs both on its table as finders.
 */
#include "app/source_finding.hpp"

#include "host/cameras/aravis_discovery.hpp"
#include "host/cameras/v4l2_listing.hpp"

namespace app {

FoundSources find_genicam_cameras()
{
    FoundSources found;
    for (host::cameras::FoundCamera& c : host::cameras::list_genicam_cameras()) {
        found.rows.push_back({"genicam",
                              std::move(c.id),
                              std::move(c.address),
                              std::move(c.vendor),
                              std::move(c.model),
                              std::move(c.serial),
                              std::move(c.protocol),
                              {}});
    }
    return found;
}

FoundSources find_v4l2_devices()
{
    host::cameras::V4l2Listing listing = host::cameras::list_v4l2_devices();
    // The back-end's failures are passed on beside the rows, not instead of them.
    FoundSources found{{}, std::move(listing.failures)};
    for (host::cameras::FoundV4l2Device& d : listing.devices) {
        std::vector<std::string> formats;
        for (const host::cameras::V4l2Format& f : d.formats) {
            // One string per format, its name and then its sizes, such as "mjpeg 640x480
            // 1280x720".
            std::string format = f.input_format.empty() ? f.fourcc : f.input_format;
            for (const std::string& size : f.sizes) {
                format += " " + size;
            }
            formats.push_back(std::move(format));
        }
        found.rows.push_back({"v4l2", std::move(d.path), std::move(d.capability.bus_info), "",
                              std::move(d.capability.card), "", std::move(d.capability.driver), std::move(formats)});
    }
    return found;
}

}  // namespace app
