#include "host/cameras/v4l2_camera.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <linux/videodev2.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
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

// The descriptors of this process that are open on the character device `device`.
std::set<int> descriptors_on(dev_t device)
{
    std::set<int> found;
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr) {
        return found;
    }
    while (const dirent* entry = ::readdir(listing)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        struct stat status {};
        if (end != entry->d_name && *end == '\0' && ::fstat(static_cast<int>(fd), &status) == 0 &&
            S_ISCHR(status.st_mode) && status.st_rdev == device) {
            found.insert(static_cast<int>(fd));
        }
    }
    ::closedir(listing);
    return found;
}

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

V4l2Camera::V4l2Camera(Wanted wanted) : wanted_(std::move(wanted)), input_(frame::kFrameWidth, frame::kFrameHeight)
{
    identity_.id = wanted_.path;
}

base::Result<void> V4l2Camera::open()
{
    static std::once_flag once;
    std::call_once(once, [] { avdevice_register_all(); });
    media::InputRequest request;
    request.url = wanted_.path;
    request.format = av_find_input_format("video4linux2");
    if (request.format == nullptr) {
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
    request.options = settings->input;
    request.unknown_option = kNoSuchSetting;
    request.interrupted = [this] { return interrupted_.load() || machine::stop_requested() != 0; };
    request.nonblocking = true;
    request.find_streams = false;  // the device says what it sends
    request.raw_pictures = true;
    request.skip_damaged = true;  // a damaged picture costs only itself
    request.native = wanted_.native;
    // FFmpeg's input keeps the buffers' sequence numbers to itself; the driver tells them
    // to whoever asks on the descriptor that streams, so that descriptor is found: the
    // one the input opened on the device.
    struct stat status {};
    const bool is_device = ::stat(wanted_.path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
    const std::set<int> before = is_device ? descriptors_on(status.st_rdev) : std::set<int>{};
    if (base::Result<void> opened = input_.open(request); !opened) {
        return opened;
    }
    if (base::Result<void> size = size_taken(input_, wanted_); !size) {
        input_.close();
        return size;
    }
    device_fd_ = -1;
    buffers_ = 0;
    std::set<int> opened_now = is_device ? descriptors_on(status.st_rdev) : std::set<int>{};
    for (const int fd : before) {
        opened_now.erase(fd);
    }
    if (opened_now.size() == 1) {
        device_fd_ = *opened_now.begin();
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        for (buffer.index = 0; ::ioctl(device_fd_, VIDIOC_QUERYBUF, &buffer) == 0; buffer.index = ++buffers_) {
        }
        v4l2_capability capability{};
        if (::ioctl(device_fd_, VIDIOC_QUERYCAP, &capability) == 0) {
            identity_.model =
                std::string(reinterpret_cast<const char*>(capability.card),
                            strnlen(reinterpret_cast<const char*>(capability.card), sizeof capability.card));
        }
    }
    pace_ = {};
    if (const AVRational rate = input_.container()->streams[input_.stream()]->avg_frame_rate;
        rate.num > 0 && rate.den > 0) {
        pace_.frame_period =
            std::chrono::duration_cast<machine::Clock::duration>(std::chrono::duration<double>(av_q2d(av_inv_q(rate))));
    }
    return {};
}

void V4l2Camera::close()
{
    input_.close();
    device_fd_ = -1;
    buffers_ = 0;
}

std::optional<std::uint64_t> V4l2Camera::sequence_of(std::int64_t microseconds) const
{
    for (unsigned index = 0; device_fd_ >= 0 && index < buffers_; ++index) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = index;
        if (::ioctl(device_fd_, VIDIOC_QUERYBUF, &buffer) == 0 &&
            static_cast<std::int64_t>(buffer.timestamp.tv_sec) * 1'000'000 + buffer.timestamp.tv_usec == microseconds) {
            return buffer.sequence;
        }
    }
    return std::nullopt;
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
            // The buffer's own timestamp, as the driver stamped it (the monotonic clock, as a rule).
            if (const std::optional<std::int64_t> pts = input_.picture_pts()) {
                const AVRational base = input_.container()->streams[input_.stream()]->time_base;
                const std::int64_t microseconds = av_rescale_q(*pts, base, AVRational{1, 1'000'000});
                frame.timestamp = std::chrono::microseconds(microseconds);
                frame.id = sequence_of(microseconds);
            }
            return Read::picture;
        }
    }
    return Read::nothing;
}

}  // namespace host::cameras
