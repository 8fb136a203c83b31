#include "host/cameras/v4l2_camera.hpp"

#include <algorithm>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
}

#include "media/av_error.hpp"

namespace host::cameras {
namespace {

// A device that gives nothing for this long, or four of its frame intervals, is opened again.
constexpr std::chrono::seconds kSilenceLost{2};
// How often a device that has gone away is looked for again.
constexpr std::chrono::milliseconds kRetryEvery{500};
// Reads do not wait inside the library, where nothing could end the wait: between two
// looks at the device the thread sleeps this long, a small part of any camera's frame time.
constexpr std::chrono::milliseconds kLookEvery{2};

}  // namespace

struct V4l2Camera::Device {
    Device() = default;
    ~Device()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&container);
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    AVFormatContext* container = nullptr;
    AVCodecContext* decoder = nullptr;  // null for raw pictures, scaled from the device's own buffer
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int width = 0;
    int height = 0;
    AVPixelFormat raw_format = AV_PIX_FMT_NONE;
};

V4l2Camera::V4l2Camera(V4l2Source wanted) : wanted_(std::move(wanted)) {}

V4l2Camera::~V4l2Camera() = default;

std::unique_ptr<V4l2Camera> V4l2Camera::open(const V4l2Source& wanted, std::string& error)
{
    std::unique_ptr<V4l2Camera> camera(new V4l2Camera(wanted));
    camera->device_ = camera->connect(error);
    if (!camera->device_) {
        return nullptr;
    }
    camera->last_picture_ = Steady::now();
    return camera;
}

std::unique_ptr<V4l2Camera::Device> V4l2Camera::connect(std::string& error) const
{
    media::silence_av_libraries();
    static std::once_flag once;
    std::call_once(once, [] { avdevice_register_all(); });
    const AVInputFormat* input = av_find_input_format("video4linux2");
    if (input == nullptr) {
        error = "the installed FFmpeg libraries have no V4L2 input";
        return nullptr;
    }
    auto device = std::make_unique<Device>();
    device->container = avformat_alloc_context();
    device->packet = av_packet_alloc();
    device->frame = av_frame_alloc();
    if (device->container == nullptr || device->packet == nullptr || device->frame == nullptr) {
        error = media::av_reason(AVERROR(ENOMEM));
        return nullptr;
    }
    device->container->flags |= AVFMT_FLAG_NONBLOCK;
    AVDictionary* options = nullptr;
    for (const auto& [name, value] : wanted_.settings) {
        av_dict_set(&options, name.c_str(), value.c_str(), 0);
    }
    const int code = avformat_open_input(&device->container, wanted_.path.c_str(), input, &options);
    const AVDictionaryEntry* unused = av_dict_get(options, "", nullptr, AV_DICT_IGNORE_SUFFIX);
    const std::string unknown = unused != nullptr ? unused->key : "";
    av_dict_free(&options);
    if (code < 0) {
        error = media::av_reason(code);
        return nullptr;
    }
    if (!unknown.empty()) {
        error = unknown + ": FFmpeg's v4l2 input has no such setting";
        return nullptr;
    }
    if (device->container->nb_streams == 0) {
        error = "the device gives no pictures";
        return nullptr;
    }
    const AVCodecParameters& parameters = *device->container->streams[0]->codecpar;
    device->width = parameters.width;
    device->height = parameters.height;
    if (parameters.codec_id == AV_CODEC_ID_RAWVIDEO) {
        device->raw_format = static_cast<AVPixelFormat>(parameters.format);
        return device;
    }
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    device->decoder = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    if (device->decoder == nullptr) {
        error = "no decoder for the device's pictures";
        return nullptr;
    }
    int opened = avcodec_parameters_to_context(device->decoder, &parameters);
    if (opened >= 0) {
        device->decoder->thread_type = FF_THREAD_SLICE;  // frame threads would hold pictures back
        opened = avcodec_open2(device->decoder, codec, nullptr);
    }
    if (opened < 0) {
        error = media::av_reason(opened);
        return nullptr;
    }
    return device;
}

bool V4l2Camera::convert(machine::CardPicture out)
{
    Device& device = *device_;
    const AVPacket& packet = *device.packet;
    if (device.decoder == nullptr) {
        std::uint8_t* planes[4] = {};
        int strides[4] = {};
        const int needed =
            av_image_fill_arrays(planes, strides, packet.data, device.raw_format, device.width, device.height, 1);
        return needed > 0 && packet.size >= needed &&
               scaler_.scale(planes, strides, device.width, device.height, device.raw_format, out);
    }
    if (avcodec_send_packet(device.decoder, &packet) < 0) {
        return false;  // a damaged picture costs only itself
    }
    bool converted = false;
    while (avcodec_receive_frame(device.decoder, device.frame) == 0) {
        converted = scaler_.scale(*device.frame, out) || converted;
        av_frame_unref(device.frame);
    }
    return converted;
}

machine::Camera::Grab V4l2Camera::grab(machine::CardPicture out, std::chrono::milliseconds timeout)
{
    const Steady::time_point end = Steady::now() + timeout;
    if (!device_) {
        const Steady::time_point now = Steady::now();
        if (now < next_attempt_) {
            std::this_thread::sleep_for(std::min<Steady::duration>(timeout, next_attempt_ - now));
            return Grab::nothing;
        }
        std::string ignored;
        device_ = connect(ignored);
        next_attempt_ = Steady::now() + kRetryEvery;
        last_picture_ = Steady::now();
        interval_ = {};
        delivered_ = false;
        return Grab::nothing;
    }
    while (!interrupted_.load()) {
        const int code = av_read_frame(device_->container, device_->packet);
        const Steady::time_point now = Steady::now();
        if (code == AVERROR(EAGAIN)) {
            if (now - last_picture_ > std::max<Steady::duration>(kSilenceLost, 4 * interval_)) {
                device_.reset();  // gone silent: opened again, as if it had been unplugged
                next_attempt_ = now;
                return Grab::nothing;
            }
            if (now >= end) {
                return Grab::nothing;
            }
            std::this_thread::sleep_for(kLookEvery);
            continue;
        }
        if (code < 0) {
            device_.reset();
            next_attempt_ = now + kRetryEvery;
            return Grab::nothing;
        }
        const bool converted = convert(out);
        av_packet_unref(device_->packet);
        if (converted) {
            if (delivered_) {
                interval_ = now - last_picture_;
            }
            delivered_ = true;
            last_picture_ = now;
            return Grab::picture;
        }
    }
    return Grab::nothing;
}

}  // namespace host::cameras
