#include "host/cameras/aravis_camera.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "machine/stop.hpp"
#include "machine/worker_thread.hpp"

extern "C" {
#include <arv.h>
#include <libavutil/pixfmt.h>
}

#include "host/cameras/aravis_control.hpp"
#include "host/cameras/aravis_discovery.hpp"
#include "text/format.hpp"
#include "text/translate.hpp"

namespace host::cameras {
namespace {

// Frames a camera may have in flight at once: enough not to drop any at its own rate.
constexpr int kBuffers = 4;
// The longest one wait for a buffer lasts: Aravis cannot be woken from it, and a stop
// must be seen soon.
constexpr std::chrono::milliseconds kLongestWait{100};
// How often an open that Aravis holds up looks at the stop and at interrupt().
constexpr std::chrono::milliseconds kOpenLook{20};

struct Format {
    ArvPixelFormat arv;
    AVPixelFormat av;
    int bytes_per_pixel;
};

constexpr Format kFormats[] = {
    {ARV_PIXEL_FORMAT_MONO_8, AV_PIX_FMT_GRAY8, 1},
    {ARV_PIXEL_FORMAT_MONO_10, AV_PIX_FMT_GRAY10LE, 2},
    {ARV_PIXEL_FORMAT_MONO_12, AV_PIX_FMT_GRAY12LE, 2},
    {ARV_PIXEL_FORMAT_MONO_14, AV_PIX_FMT_GRAY14LE, 2},
    {ARV_PIXEL_FORMAT_MONO_16, AV_PIX_FMT_GRAY16LE, 2},
    {ARV_PIXEL_FORMAT_BAYER_RG_8, AV_PIX_FMT_BAYER_RGGB8, 1},
    {ARV_PIXEL_FORMAT_BAYER_GR_8, AV_PIX_FMT_BAYER_GRBG8, 1},
    {ARV_PIXEL_FORMAT_BAYER_GB_8, AV_PIX_FMT_BAYER_GBRG8, 1},
    {ARV_PIXEL_FORMAT_BAYER_BG_8, AV_PIX_FMT_BAYER_BGGR8, 1},
    {ARV_PIXEL_FORMAT_BAYER_RG_16, AV_PIX_FMT_BAYER_RGGB16LE, 2},
    {ARV_PIXEL_FORMAT_BAYER_GR_16, AV_PIX_FMT_BAYER_GRBG16LE, 2},
    {ARV_PIXEL_FORMAT_BAYER_GB_16, AV_PIX_FMT_BAYER_GBRG16LE, 2},
    {ARV_PIXEL_FORMAT_BAYER_BG_16, AV_PIX_FMT_BAYER_BGGR16LE, 2},
    {ARV_PIXEL_FORMAT_RGB_8_PACKED, AV_PIX_FMT_RGB24, 3},
    {ARV_PIXEL_FORMAT_BGR_8_PACKED, AV_PIX_FMT_BGR24, 3},
    {ARV_PIXEL_FORMAT_YUV_422_PACKED, AV_PIX_FMT_UYVY422, 2},
    {ARV_PIXEL_FORMAT_YUV_422_YUYV_PACKED, AV_PIX_FMT_YUYV422, 2},
};

const Format* format_of(ArvPixelFormat pixel_format)
{
    const auto* found = std::find_if(std::begin(kFormats), std::end(kFormats),
                                     [pixel_format](const Format& f) { return f.arv == pixel_format; });
    return found == std::end(kFormats) ? nullptr : found;
}

// The message of a GLib error, freeing it.
std::string taken(GError* error)
{
    std::string message =
        error != nullptr && error->message != nullptr ? error->message : std::string(text::tr("unknown error"));
    g_clear_error(&error);
    return message;
}

void on_control_lost(ArvDevice* /*device*/, gpointer lost)
{
    static_cast<std::atomic<bool>*>(lost)->store(true);
}

}  // namespace

// One opening of the camera: its control, its stream and the buffers it fills.
struct AravisCamera::Connection {
    ~Connection()
    {
        if (camera != nullptr && !lost.load()) {
            arv_camera_stop_acquisition(camera, nullptr);
        }
        g_clear_object(&stream);
        g_clear_object(&camera);
    }

    ArvCamera* camera = nullptr;
    ArvStream* stream = nullptr;
    int pixel_format = AV_PIX_FMT_NONE;  // FFmpeg's for the camera's pixel format
    std::atomic<bool> lost{false};       // set from Aravis's own thread when control is lost
};

// One open on its thread: what it gives, and whether it is done.
struct AravisCamera::Opening {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    base::Result<std::unique_ptr<Connection>> made{base::Failure{}};
};

// Aravis waits on the network inside its calls (a camera that does not answer is asked
// again and again), where nothing can wake it: the connection is made on a thread of its
// own, and a stop signal or interrupt() leaves that thread to finish alone while open()
// returns at once.
base::Result<void> AravisCamera::open()
{
    close();
    auto opening = std::make_shared<Opening>();
    // Only the first opening says that it waits for a held camera: later ones happen while
    // the screens are up.
    std::thread connecting = machine::start_worker([opening, wanted = wanted_] {
        base::Result<std::unique_ptr<Connection>> made = connect(wanted);
        std::lock_guard lock(opening->mutex);
        opening->made = std::move(made);
        opening->done = true;
        opening->finished.notify_all();
    });
    wanted_.notice = nullptr;
    std::unique_lock lock(opening->mutex);
    while (!opening->finished.wait_for(lock, kOpenLook, [&opening] { return opening->done; })) {
        if (interrupted_.load() || machine::stop_requested() != 0) {
            lock.unlock();
            connecting.detach();  // what it makes goes with the last of `opening`
            return base::Failure{std::string(text::tr("stopped while the camera was being opened")), EINTR};
        }
    }
    lock.unlock();
    connecting.join();
    if (!opening->made) {
        return opening->made.error();
    }
    connection_ = std::move(*opening->made);
    layouts_ = {};
    if (std::optional<frame::PixelLayout> layout = native_.layout_of(connection_->pixel_format)) {
        layouts_.add(*layout);
    }
    return {};
}

base::Result<std::unique_ptr<AravisCamera::Connection>> AravisCamera::connect(const Wanted& wanted)
{
    auto c = std::make_unique<Connection>();
    GError* e = nullptr;
    const std::string id = wanted.id.empty() ? first_genicam_camera() : wanted.id;
    if (id.empty()) {
        return base::Failure{std::string(text::tr("no GenICam camera answers"))};
    }
    c->camera = arv_camera_new(id.c_str(), &e);
    if (c->camera == nullptr) {
        return base::Failure{taken(e)};
    }
    ArvDevice* device = arv_camera_get_device(c->camera);
    base::Result<void> control = take_control(device, wanted.notice);
    if (!control) {
        return control.error();
    }
    g_signal_connect(device, "control-lost", G_CALLBACK(on_control_lost), &c->lost);
    // A value outside a feature's range is refused, not quietly clamped or kept.
    arv_device_set_range_check_policy(device, ARV_RANGE_CHECK_POLICY_ENABLE);
    for (const auto& [feature, value] : wanted.features) {
        ArvGcNode* node = arv_device_get_feature(device, feature.c_str());
        if (node == nullptr || ARV_IS_GC_FEATURE_NODE(node) == FALSE) {
            return base::Failure{feature + ": " + std::string(text::tr("the camera has no such feature"))};
        }
        arv_gc_feature_node_set_value_from_string(ARV_GC_FEATURE_NODE(node), value.c_str(), &e);
        if (e != nullptr) {
            std::string refused = feature;
            refused += "=" + value + ": " + taken(e);
            return base::Failure{refused};
        }
    }
    const ArvPixelFormat pixel_format = arv_camera_get_pixel_format(c->camera, &e);
    if (e != nullptr) {
        return base::Failure{"PixelFormat: " + taken(e)};
    }
    const Format* format = format_of(pixel_format);
    if (format == nullptr) {
        const char* format_name = arv_camera_get_pixel_format_as_string(c->camera, nullptr);
        return base::Failure{text::format(text::tr("the pixel format %s is not one framegrab turns into grey"),
                                          {format_name != nullptr ? format_name : "?"})};
    }
    c->pixel_format = format->av;
    arv_camera_set_acquisition_mode(c->camera, ARV_ACQUISITION_MODE_CONTINUOUS, &e);
    if (e != nullptr) {
        return base::Failure{"AcquisitionMode: " + taken(e)};
    }
    c->stream = arv_camera_create_stream(c->camera, nullptr, nullptr, &e);
    if (c->stream == nullptr) {
        return base::Failure{text::format(text::tr("cannot open its stream: %s"), {taken(e)})};
    }
    const guint payload = arv_camera_get_payload(c->camera, &e);
    if (e != nullptr) {
        return base::Failure{"PayloadSize: " + taken(e)};
    }
    for (int i = 0; i < kBuffers; ++i) {
        arv_stream_push_buffer(c->stream, arv_buffer_new_allocate(payload));
    }
    arv_camera_start_acquisition(c->camera, &e);
    if (e != nullptr) {
        return base::Failure{text::format(text::tr("cannot start acquisition: %s"), {taken(e)})};
    }
    return c;
}

AravisCamera::AravisCamera(Wanted wanted) : wanted_(std::move(wanted)), native_(wanted_.native) {}

frame::Layouts AravisCamera::native_layouts() const
{
    return layouts_;
}

AravisCamera::~AravisCamera() = default;

void AravisCamera::close()
{
    connection_.reset();
}

bool AravisCamera::convert(const void* data, std::size_t size, int width, int height, unsigned pixel_format,
                           machine::CameraFrame& frame)
{
    const Format* f = format_of(static_cast<ArvPixelFormat>(pixel_format));
    if (f == nullptr || width <= 0 || height <= 0 ||
        size < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * f->bytes_per_pixel) {
        return false;
    }
    const std::uint8_t* const planes[] = {static_cast<const std::uint8_t*>(data), nullptr, nullptr, nullptr};
    const int strides[] = {width * f->bytes_per_pixel, 0, 0, 0};
    return scaler_.scale(planes, strides, width, height, f->av, frame.picture) &&
           (frame.native == nullptr || native_.convert(planes, strides, width, height, f->av, *frame.native));
}

machine::Camera::Read AravisCamera::read(machine::CameraFrame& frame, std::chrono::milliseconds wait)
{
    if (interrupted_.load() || !connection_) {
        return Read::nothing;
    }
    const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(std::min(wait, kLongestWait));
    ArvBuffer* buffer = arv_stream_timeout_pop_buffer(connection_->stream, static_cast<guint64>(waited.count()));
    if (buffer == nullptr) {
        return connection_->lost.load() ? Read::lost : Read::nothing;
    }
    // Only the newest picture counts: older ones still queued go straight back.
    for (ArvBuffer* newer = arv_stream_try_pop_buffer(connection_->stream); newer != nullptr;
         newer = arv_stream_try_pop_buffer(connection_->stream)) {
        arv_stream_push_buffer(connection_->stream, buffer);
        buffer = newer;
    }
    bool converted = false;
    if (arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS &&
        arv_buffer_get_payload_type(buffer) == ARV_BUFFER_PAYLOAD_TYPE_IMAGE) {
        std::size_t size = 0;
        const void* data = arv_buffer_get_image_data(buffer, &size);
        converted = convert(data, size, arv_buffer_get_image_width(buffer), arv_buffer_get_image_height(buffer),
                            arv_buffer_get_image_pixel_format(buffer), frame);
        frame.id = arv_buffer_get_frame_id(buffer);
        frame.timestamp = std::chrono::nanoseconds(arv_buffer_get_timestamp(buffer));
        last_system_timestamp_ = arv_buffer_get_system_timestamp(buffer);
    }
    arv_stream_push_buffer(connection_->stream, buffer);
    return converted ? Read::picture : Read::nothing;
}

}  // namespace host::cameras
