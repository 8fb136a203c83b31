#include "host/cameras/v4l2_camera.hpp"

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/parseutils.h>
}

#include "host/cameras/input_frame.hpp"
#include "host/cameras/v4l2_controls.hpp"
#include "host/cameras/v4l2_settings.hpp"
#include "machine/stop.hpp"
#include "text/format.hpp"
#include "text/translate.hpp"

namespace host::cameras {
namespace {

// Reads do not wait inside the library, where nothing could end the wait: between two
// looks at the device the thread sleeps this long, a small part of any camera's frame time.
constexpr std::chrono::milliseconds kLookEvery{2};

constexpr const char* kNoSuchSetting =
    text::N_("FFmpeg's v4l2 input has no such setting, nor the device such a control");

// A driver asked for a size it cannot do takes the nearest it has, and FFmpeg's input goes
// on with that one with only a warning: a size the device does not give is refused here.
base::Result<void> size_taken(const media::MediaInput& input, const V4l2Camera::Wanted& wanted)
{
    const auto setting = std::find_if(wanted.settings.begin(), wanted.settings.end(),
                                      [](const auto& s) { return s.first == "video_size"; });
    int width = 0;
    int height = 0;
    if (setting == wanted.settings.end() || av_parse_video_size(&width, &height, setting->second.c_str()) < 0) {
        return {};  // nothing asked, or what the input itself refuses
    }
    const AVCodecParameters& taken = *input.container()->streams[input.stream()]->codecpar;
    if (taken.width == width && taken.height == height) {
        return {};
    }
    // TRANSLATORS: the size asked for (640x480), then the width and height of the nearest one.
    return base::Failure{text::format(text::tr("the device gives no %s pictures: the nearest size it offers is %dx%d"),
                                      {setting->second, taken.width, taken.height})};
}

}  // namespace

V4l2Camera::V4l2Camera(Wanted wanted) : wanted_(std::move(wanted)), input_(frame::kFrameWidth, frame::kFrameHeight) {}

base::Result<void> V4l2Camera::open()
{
    static std::once_flag once;
    std::call_once(once, [] { avdevice_register_all(); });
    media::InputSpec spec;
    spec.url = wanted_.path;
    spec.format = av_find_input_format("video4linux2");
    if (spec.format == nullptr) {
        return base::Failure{std::string(text::tr("the installed FFmpeg libraries have no V4L2 input"))};
    }
    // The device's controls are set first, at every opening, as the settings name them.
    base::Result<V4l2Settings> settings = split_v4l2_settings(wanted_.path, wanted_.settings);
    if (!settings) {
        return settings.error();
    }
    if (base::Result<void> set = set_controls(wanted_.path, settings->controls, text::tr(kNoSuchSetting)); !set) {
        return set;
    }
    spec.options = settings->input;
    spec.unknown_option = kNoSuchSetting;
    spec.interrupted = [this] { return interrupted_.load() || machine::stop_requested() != 0; };
    spec.nonblocking = true;
    spec.find_streams = false;  // the device says what it sends
    spec.raw_pictures = true;
    spec.skip_damaged = true;  // a damaged picture costs only itself
    spec.native = wanted_.native;
    if (base::Result<void> opened = input_.open(spec); !opened) {
        return opened;
    }
    if (base::Result<void> size = size_taken(input_, wanted_); !size) {
        input_.close();
        return size;
    }
    return {};
}

frame::Layouts V4l2Camera::native_layouts() const
{
    return layouts_of(input_);
}

machine::Camera::Read V4l2Camera::read(machine::CameraFrame& frame, std::chrono::milliseconds wait)
{
    using Steady = std::chrono::steady_clock;
    const Steady::time_point end = Steady::now() + wait;
    while (!interrupted_.load()) {
        base::Result<media::MediaInput::Step> step = input_.next();
        if (!step || *step == media::MediaInput::Step::end) {
            return Read::lost;
        }
        if (*step == media::MediaInput::Step::again) {
            if (Steady::now() >= end) {
                return Read::nothing;
            }
            std::this_thread::sleep_for(kLookEvery);
            continue;
        }
        if (convert(input_, frame)) {
            frame.timestamp = input_.picture_time();
            return Read::picture;
        }
    }
    return Read::nothing;
}

}  // namespace host::cameras
