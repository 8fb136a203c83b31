#include "host/cameras/stream_camera.hpp"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <thread>

extern "C" {
#include <libavformat/avformat.h>
}

#include "host/cameras/input_frame.hpp"
#include "machine/stop.hpp"
#include "media/av_error.hpp"
#include "text/format.hpp"
#include "text/translate.hpp"

namespace host::cameras {
namespace {

// A timestamp further from the last one than this is a jump (a loop, a new stream), not
// a pause to wait out.
constexpr std::chrono::seconds kLargestGap{2};
// How often a wait for a picture's time looks at the stop.
constexpr std::chrono::milliseconds kPaceStep{20};

}  // namespace

bool StreamCamera::available(const StreamScheme& scheme)
{
    const std::string name = scheme.name;
    if (name == "rtsp") {
        return av_find_input_format("rtsp") != nullptr;  // a demuxer of its own, not a protocol
    }
    void* opaque = nullptr;
    while (const char* protocol = avio_enum_protocols(&opaque, 0)) {
        if (name == protocol) {
            return true;
        }
    }
    return false;
}

StreamCamera::StreamCamera(std::string url, StreamScheme scheme, std::optional<frame::NativeWanted> native)
    : url_(std::move(url)), scheme_(std::move(scheme)), native_(native), input_(frame::kFrameWidth, frame::kFrameHeight)
{
}

frame::Layouts StreamCamera::native_layouts() const
{
    return layouts_of(input_);
}

base::Result<void> StreamCamera::open()
{
    static std::once_flag once;
    std::call_once(once, [] { avformat_network_init(); });
    media::InputRequest request;
    request.url = url_;
    request.options = scheme_.options;
    request.options.emplace_back("protocol_whitelist", scheme_.beneath);
    // A stop signal ends the libraries' waits as interrupt() does: a stream that does not
    // answer must not hold up the end of the program.
    request.interrupted = [this] {
        return stop_.load() || machine::stop_requested() != 0 || Steady::now() > deadline_;
    };
    request.skip_damaged = true;  // a damaged packet costs its picture only
    request.native = native_;
    deadline_ = Steady::now() + kOpenTimeout;
    media::forget_library_error();
    base::Result<void> opened = input_.open(request);
    if (!opened && Steady::now() > deadline_) {
        return base::Failure{text::format(text::tr("no stream within %d s"), {static_cast<int>(kOpenTimeout.count())})};
    }
    paced_ = false;
    // The code says "Input/output error" where the libraries' log says which check failed
    // (a certificate that no authority known signed, or made out to another name).
    if (!opened && opened.error().code == EIO) {
        if (std::string why = media::last_library_error(); !why.empty()) {
            return base::Failure{std::move(why), EIO};
        }
    }
    pace_ = {};
    if (opened) {
        const AVRational rate = input_.container()->streams[input_.stream()]->avg_frame_rate;
        if (rate.num > 0 && rate.den > 0) {
            pace_.frame_period = std::chrono::duration_cast<machine::Clock::duration>(
                std::chrono::duration<double>(av_q2d(av_inv_q(rate))));
        }
    }
    return opened;
}

machine::CameraIdentity StreamCamera::identity() const
{
    std::string_view rest = url_;
    rest.remove_prefix(std::min(rest.size(), rest.find("://") + 3));
    rest = rest.substr(0, rest.find_first_of("/?#"));
    rest.remove_prefix(rest.find('@') == std::string_view::npos ? 0 : rest.find('@') + 1);
    return {machine::CameraIdentity::Kind::stream, rest.empty() ? url_ : std::string(rest), {}};
}

bool StreamCamera::wait_for_its_time()
{
    const std::optional<std::chrono::microseconds> time = input_.picture_time();
    if (!time) {
        return !stop_.load();
    }
    const Steady::time_point now = Steady::now();
    if (!paced_ || *time < last_time_ || *time - last_time_ > kLargestGap ||
        wall_origin_ + (*time - time_origin_) < now - kLargestGap) {
        paced_ = true;
        time_origin_ = *time;
        wall_origin_ = now;
    }
    last_time_ = *time;
    const Steady::time_point due = wall_origin_ + (*time - time_origin_);
    while (Steady::now() < due) {
        if (stop_.load()) {
            return false;
        }
        std::this_thread::sleep_for(std::min<Steady::duration>(kPaceStep, due - Steady::now()));
    }
    return !stop_.load();
}

machine::Camera::Read StreamCamera::read(machine::CameraFrame& frame, std::chrono::milliseconds wait)
{
    // The libraries' own waits end at the deadline: a read cut short leaves the stream
    // broken, so it is given the whole time the camera core allows a frame.
    deadline_ = Steady::now() + wait;
    while (!stop_.load()) {
        base::Result<media::MediaInput::Step> step = input_.next();
        if (!step || *step == media::MediaInput::Step::end) {
            return Read::lost;  // the end, a cut, or nothing within the wait
        }
        if (*step == media::MediaInput::Step::again) {
            return Read::nothing;
        }
        if (wait_for_its_time() && convert(input_, frame)) {
            frame.timestamp = input_.picture_time();
            return Read::picture;
        }
        // A picture swscale cannot take is passed over.
    }
    return Read::nothing;
}

}  // namespace host::cameras
