#include "host/cameras/aravis_camera.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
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

// Frames a camera may have in flight at once: enough for a capture that takes every frame
// not to lose any while Aravis hands them over in bursts (four let a camera at 500
// frames/s lose some in every second), within a memory budget for large frames.
constexpr int kMostBuffers = 16;
constexpr int kLeastBuffers = 4;
constexpr std::size_t kBufferBudget = std::size_t{64} << 20;

int buffers_for(std::size_t payload)
{
    const std::size_t fit = kBufferBudget / std::max<std::size_t>(payload, 1);
    return static_cast<int>(std::clamp<std::size_t>(fit, kLeastBuffers, kMostBuffers));
}
// The longest one wait for a buffer lasts: Aravis cannot be woken from it, and a stop
// must be seen soon.
constexpr std::chrono::milliseconds kLongestWait{100};
// How often an open that Aravis holds up looks at the stop and at interrupt().
constexpr std::chrono::milliseconds kOpenLook{20};

// Pairs an Aravis pixel format with the FFmpeg format of the same memory layout. bytes_per_pixel
// gives both the stride and the smallest buffer convert() accepts, so a value too small would let
// the scaler read past the data.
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

// Null when the format is not in the table: connect() then refuses the camera, and convert() the
// buffer.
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

// Called from Aravis's own thread, so it only raises the flag; the Connection is torn down later,
// by grab().
void on_control_lost(ArvDevice* /*device*/, gpointer lost)
{
    static_cast<std::atomic<bool>*>(lost)->store(true);
}

// Sets one feature from its text, as Aravis's tools do; the reason names the feature.
base::Result<void> set_feature(ArvDevice* device, const std::string& feature, const std::string& value)
{
    ArvGcNode* node = arv_device_get_feature(device, feature.c_str());
    if (node == nullptr || ARV_IS_GC_FEATURE_NODE(node) == FALSE) {
        return base::Failure{feature + ": " + std::string(text::tr("the camera has no such feature"))};
    }
    GError* e = nullptr;
    arv_gc_feature_node_set_value_from_string(ARV_GC_FEATURE_NODE(node), value.c_str(), &e);
    if (e != nullptr) {
        std::string refused = feature;
        refused += "=" + value + ": " + taken(e);
        return base::Failure{refused};
    }
    return {};
}

// A feature's value as text; unset when the camera has no such feature or cannot say.
std::optional<std::string> feature_text(ArvDevice* device, const char* feature)
{
    ArvGcNode* node = arv_device_get_feature(device, feature);
    if (node == nullptr || ARV_IS_GC_FEATURE_NODE(node) == FALSE) {
        return std::nullopt;
    }
    GError* e = nullptr;
    const char* value = arv_gc_feature_node_get_value_as_string(ARV_GC_FEATURE_NODE(node), &e);
    if (e != nullptr || value == nullptr) {
        g_clear_error(&e);
        return std::nullopt;
    }
    return std::string(value);
}

// One of the camera's numbers, when it has it and can say; `unanswered`, when given, is
// set if the camera did not answer (rather than not having it).
std::optional<double> number_of(ArvCamera* camera, gboolean (*available)(ArvCamera*, GError**),
                                double (*get)(ArvCamera*, GError**), bool* unanswered = nullptr)
{
    GError* e = nullptr;
    if (available(camera, &e) != FALSE && e == nullptr) {
        const double value = get(camera, &e);
        if (e == nullptr) {
            return value;
        }
    }
    if (e != nullptr && unanswered != nullptr) {
        *unanswered = true;
    }
    g_clear_error(&e);
    return std::nullopt;
}

constexpr const char* kFrameStart = "FrameStart";

}  // namespace

// One opening of the camera: its control, its stream and the buffers it fills.
struct AravisCamera::Connection {
    ~Connection()
    {
        if (camera != nullptr && !lost.load()) {
            arv_camera_stop_acquisition(camera, nullptr);
            if (put_back) {
                // Each is tried: one the camera refuses keeps none of the others from going back.
                // Nobody is left to tell of a refusal.
                ArvDevice* device = arv_camera_get_device(camera);
                for (const auto& [feature, value] :
                     {std::pair{"TriggerSelector", std::string(kFrameStart)}, std::pair{"TriggerMode", put_back->mode},
                      std::pair{"TriggerSource", put_back->source}, std::pair{"TriggerSelector", put_back->selector}}) {
                    if (!value.empty()) {
                        static_cast<void>(set_feature(device, feature, value));
                    }
                }
            }
        }
        g_clear_object(&stream);
        g_clear_object(&camera);
    }

    // GigE Vision's block ids have 16 bits and start again past 65535: counted on, so
    // that a gap between two frames is their difference.
    std::uint64_t counted_id(std::uint64_t raw)
    {
        constexpr std::uint64_t kTop = 0xFFFF;
        if (raw < last_raw_id && last_raw_id > kTop - 0x1000 && raw < 0x1000) {
            id_base += kTop;
        }
        last_raw_id = raw;
        return id_base + raw;
    }

    // One of the camera's numbers as it is now, when it has it. A read that fails is a
    // camera that did not answer while Aravis tried for seconds: it is taken for lost
    // rather than asked again with every frame.
    std::optional<double> read_back(gboolean (*available)(ArvCamera*, GError**), double (*get)(ArvCamera*, GError**))
    {
        if (lost.load()) {
            return std::nullopt;
        }
        bool unanswered = false;
        const std::optional<double> value = number_of(camera, available, get, &unanswered);
        if (unanswered) {
            lost.store(true);
        }
        return value;
    }

    ArvCamera* camera = nullptr;
    ArvStream* stream = nullptr;
    int pixel_format = AV_PIX_FMT_NONE;       // FFmpeg's for the camera's pixel format
    std::atomic<bool> lost{false};            // set from Aravis's own thread when control is lost
    std::optional<TriggerSettings> put_back;  // the trigger as found, once this opening changed it
    std::uint64_t last_raw_id = 0;
    std::uint64_t id_base = 0;
    long thrown_away = 0;  // frames a trigger threw away, counted delivered with the next one
    machine::CameraPace pace;
    machine::CameraIdentity identity;
};

// One open on its thread: what it gives, and whether it is done.
struct AravisCamera::Opening {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    base::Result<std::unique_ptr<Connection>> made{base::Failure{}};
};

base::Result<void> AravisCamera::set_trigger(Connection& c, const Wanted& wanted,
                                             std::optional<TriggerSettings> found_before)
{
    ArvDevice* device = arv_camera_get_device(c.camera);
    if (!found_before) {
        TriggerSettings found;
        const std::optional<std::string> selector = feature_text(device, "TriggerSelector");
        if (!selector) {
            return base::Failure{
                text::format(text::tr("%s: the camera has no such feature, so no trigger"), {"TriggerSelector"})};
        }
        found.selector = *selector;
        c.put_back = found;  // the selector alone, until the rest is known
        if (base::Result<void> selected = set_feature(device, "TriggerSelector", kFrameStart); !selected) {
            return selected;
        }
        const std::optional<std::string> mode = feature_text(device, "TriggerMode");
        const std::optional<std::string> source = feature_text(device, "TriggerSource");
        if (!mode || !source) {
            return base::Failure{text::format(text::tr("%s: the camera has no such feature, so no trigger"),
                                              {!mode ? "TriggerMode" : "TriggerSource"})};
        }
        found.mode = *mode;
        found.source = *source;
        found_before = found;
    }
    c.put_back = found_before;
    for (const auto& [feature, value] :
         {std::pair{"TriggerSelector", std::string(kFrameStart)}, std::pair{"TriggerMode", std::string("On")},
          std::pair{"TriggerSource", *wanted.trigger}}) {
        if (base::Result<void> set = set_feature(device, feature, value); !set) {
            return set;
        }
    }
    if (*wanted.trigger == kSoftware && arv_device_get_feature(device, "TriggerSoftware") == nullptr) {
        return base::Failure{"TriggerSoftware: " + std::string(text::tr("the camera has no such feature"))};
    }
    return {};
}

machine::CameraPace AravisCamera::pace_of(Connection& c, const Wanted& wanted)
{
    machine::CameraPace said;
    using Seconds = std::chrono::duration<double>;
    if (const auto rate = number_of(c.camera, arv_camera_is_frame_rate_available, arv_camera_get_frame_rate);
        rate && *rate > 0) {
        said.frame_period = std::chrono::duration_cast<machine::Clock::duration>(Seconds(1 / *rate));
    }
    if (const auto us = number_of(c.camera, arv_camera_is_exposure_time_available, arv_camera_get_exposure_time);
        us && *us > 0) {
        said.exposure =
            std::chrono::duration_cast<machine::Clock::duration>(std::chrono::duration<double, std::micro>(*us));
    }
    if (wanted.trigger) {
        said.trigger =
            *wanted.trigger == kSoftware ? machine::CameraPace::Trigger::software : machine::CameraPace::Trigger::line;
    } else {
        // A camera left with its frame trigger on sends a frame only when that fires.
        ArvDevice* device = arv_camera_get_device(c.camera);
        if (feature_text(device, "TriggerSelector") == kFrameStart && feature_text(device, "TriggerMode") == "On") {
            said.trigger = machine::CameraPace::Trigger::line;
        }
    }
    return said;
}

// Aravis waits on the network inside its calls (a camera that does not answer is asked
// again and again), where nothing can wake it: the connection is made on a thread of its
// own, and a stop signal or interrupt() leaves that thread to finish alone while open()
// returns at once (what it changed in the camera goes back with its connection).
base::Result<void> AravisCamera::open()
{
    close();
    auto opening = std::make_shared<Opening>();
    // Only the first opening says that it waits for a held camera: later ones happen while
    // the screens are up.
    std::thread connecting = machine::start_worker([opening, wanted = wanted_, found = found_] {
        base::Result<std::unique_ptr<Connection>> made = connect(wanted, found);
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
    if (!found_) {
        found_ = connection_->put_back;  // the trigger as the first opening that set it found it
    }
    pace_ = connection_->pace;
    identity_ = connection_->identity;
    layouts_ = {};
    if (std::optional<frame::PixelLayout> layout = native_.layout_of(connection_->pixel_format)) {
        layouts_.add(*layout);
    }
    return {};
}

base::Result<std::unique_ptr<AravisCamera::Connection>>
AravisCamera::connect(const Wanted& wanted, const std::optional<TriggerSettings>& found)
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
        if (base::Result<void> set = set_feature(device, feature, value); !set) {
            return set.error();
        }
    }
    if (wanted.trigger) {
        if (base::Result<void> set = set_trigger(*c, wanted, found); !set) {
            return set.error();  // what it changed goes back with the connection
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
    const int buffers = buffers_for(payload);
    for (int i = 0; i < buffers; ++i) {
        arv_stream_push_buffer(c->stream, arv_buffer_new_allocate(payload));
    }
    if (ARV_IS_GV_STREAM(c->stream) != FALSE) {
        // Without CAP_NET_RAW, Aravis receives through a UDP socket: one that holds a single
        // frame (its default) drops datagrams whenever the thread that reads it is held up,
        // which at a few hundred frames a second loses frames in every second. The kernel
        // caps the size at net.core.rmem_max.
        const std::size_t bytes = std::min<std::size_t>(std::size_t{payload} * buffers, 1U << 30);
        g_object_set(c->stream, "socket-buffer", ARV_GV_STREAM_SOCKET_BUFFER_FIXED, "socket-buffer-size",
                     static_cast<gint>(bytes), nullptr);
    }
    c->pace = pace_of(*c, wanted);
    auto text = [](const char* value) { return std::string(value != nullptr ? value : ""); };
    c->identity.model = text(arv_camera_get_model_name(c->camera, nullptr));
    // As Aravis's device list names it: vendor-model-serial.
    c->identity.id = text(arv_camera_get_vendor_name(c->camera, nullptr)) + "-" + c->identity.model + "-" +
                     text(arv_camera_get_device_serial_number(c->camera, nullptr));
    arv_camera_start_acquisition(c->camera, &e);
    if (e != nullptr) {
        return base::Failure{text::format(text::tr("cannot start acquisition: %s"), {taken(e)})};
    }
    return c;
}

AravisCamera::AravisCamera(Wanted wanted) : wanted_(std::move(wanted)), native_(wanted_.native)
{
    identity_.id = wanted_.id.empty() ? "genicam" : wanted_.id;  // until the camera says
}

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

base::Result<void> AravisCamera::trigger()
{
    if (!connection_ || connection_->lost.load()) {
        return base::Failure{std::string(text::tr("the camera is lost"))};
    }
    // What came before the trigger is not its frame.
    for (ArvBuffer* older = arv_stream_try_pop_buffer(connection_->stream); older != nullptr;
         older = arv_stream_try_pop_buffer(connection_->stream)) {
        connection_->thrown_away += arv_buffer_get_status(older) == ARV_BUFFER_STATUS_SUCCESS ? 1 : 0;
        arv_stream_push_buffer(connection_->stream, older);
    }
    GError* e = nullptr;
    arv_camera_software_trigger(connection_->camera, &e);
    if (e != nullptr) {
        return base::Failure{"TriggerSoftware: " + taken(e)};
    }
    return {};
}

machine::Camera::Read AravisCamera::read(machine::CameraFrame& frame, std::chrono::milliseconds wait)
{
    if (interrupted_.load() || !connection_) {
        return Read::nothing;
    }
    Connection& c = *connection_;
    const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(std::min(wait, kLongestWait));
    ArvBuffer* buffer = arv_stream_timeout_pop_buffer(c.stream, static_cast<guint64>(waited.count()));
    if (buffer == nullptr) {
        return c.lost.load() ? Read::lost : Read::nothing;
    }
    // Unless every frame is wanted, only the newest picture counts: older ones still
    // queued go straight back.
    long passed_over = 0;
    for (ArvBuffer* newer = every_frame_ ? nullptr : arv_stream_try_pop_buffer(c.stream); newer != nullptr;
         newer = arv_stream_try_pop_buffer(c.stream)) {
        passed_over += arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS ? 1 : 0;
        arv_stream_push_buffer(c.stream, buffer);
        buffer = newer;
    }
    bool converted = false;
    if (arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS &&
        arv_buffer_get_payload_type(buffer) == ARV_BUFFER_PAYLOAD_TYPE_IMAGE) {
        std::size_t size = 0;
        const void* data = arv_buffer_get_image_data(buffer, &size);
        converted = convert(data, size, arv_buffer_get_image_width(buffer), arv_buffer_get_image_height(buffer),
                            arv_buffer_get_image_pixel_format(buffer), frame);
        frame.id = c.counted_id(arv_buffer_get_frame_id(buffer));
        frame.timestamp = std::chrono::nanoseconds(arv_buffer_get_timestamp(buffer));
        last_system_timestamp_ = arv_buffer_get_system_timestamp(buffer);
    }
    arv_stream_push_buffer(c.stream, buffer);
    if (!converted) {
        return Read::nothing;
    }
    frame.passed_over = passed_over + c.thrown_away;
    c.thrown_away = 0;
    if (wanted_.read_back) {
        // Read as the frame comes, so that an automatic exposure or gain is caught as it was.
        frame.exposure_us = c.read_back(arv_camera_is_exposure_time_available, arv_camera_get_exposure_time);
        frame.gain = c.read_back(arv_camera_is_gain_available, arv_camera_get_gain);
    }
    return Read::picture;
}

}  // namespace host::cameras
