/*
 * Looks each setting's name up in the option table of FFmpeg's own demuxer, so no list of its
 * names is kept here. Whatever the table lacks becomes a device control, misspelt input options
 * included.
 */
#include "host/cameras/v4l2_settings.hpp"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace host::cameras {
namespace {

// An option of the demuxer's own: the container options every input takes (probesize,
// protocol_whitelist...) are not the device's input's settings.
bool takes(const AVInputFormat& input, const std::string& name)
{
    const AVClass* own = input.priv_class;
    // No demuxer instance exists here, so the fake-object flag lets the search work from the
    // address of the class pointer alone.
    return own != nullptr && av_opt_find(&own, name.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

}  // namespace

base::Result<V4l2Settings> split_v4l2_settings(const std::string& path, const NamedValues& settings)
{
    V4l2Settings split;
    if (settings.empty()) {
        return split;
    }
    // Until this runs, libavformat does not know the device inputs and the lookup below finds
    // nothing.
    avdevice_register_all();
    // Null if FFmpeg was built without this input; settings not refused below then all count as
    // controls.
    const AVInputFormat* input = av_find_input_format("video4linux2");
    for (const auto& setting : settings) {
        if (setting.first == "list_formats" || setting.first == "list_standards") {
            std::string why =
                setting.first + ": FFmpeg's v4l2 input would print its list where framegrab does not show it";
            if (setting.first == "list_formats") {
                why += "; framegrab --source=v4l2:" + path + " --list-settings lists the device's formats";
            }
            return base::Failure{why};
        }
        (input != nullptr && takes(*input, setting.first) ? split.input : split.controls).push_back(setting);
    }
    return split;
}

}  // namespace host::cameras
