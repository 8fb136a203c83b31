/*
 * Encodes 8-bit grey pictures through FFmpeg, with the library's types kept out of the header
 * behind Impl. The constructor does all the setup and throws when a step fails, so an existing
 * object is ready to encode. encode reports its failures through the error string and an empty
 * span instead. The context and frame are reused from picture to picture, so one object serves one
 * caller at a time.
 */
#include "format/grey_encoder.hpp"

#include <cstring>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

#include "media/av_error.hpp"

namespace format {
namespace {

AVCodecID codec_of(PictureFormat format)
{
    switch (format) {
    case PictureFormat::png:
        return AV_CODEC_ID_PNG;
    case PictureFormat::tiff:
        return AV_CODEC_ID_TIFF;
    case PictureFormat::pgm:
        return AV_CODEC_ID_PGM;
    case PictureFormat::pcx:
        break;
    }
    throw std::invalid_argument("PCX files are written by framegrab's own encoder");
}

}  // namespace

// Frees the FFmpeg objects even when GreyEncoder's constructor throws partway, since impl_ is
// already a complete member by then.
struct GreyEncoder::Impl {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // The last file's bytes, which the span returned by encode points to.
    std::vector<std::uint8_t> bytes;

    ~Impl()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
};

GreyEncoder::GreyEncoder(PictureFormat format, int width, int height) : impl_(std::make_unique<Impl>())
{
    const AVCodecID id = codec_of(format);
    media::silence_av_libraries();
    const AVCodec* codec = avcodec_find_encoder(id);
    if (codec == nullptr) {
        throw std::runtime_error(std::string("no ") + name_of(format) + " encoder in this FFmpeg");
    }
    impl_->context = avcodec_alloc_context3(codec);
    impl_->frame = av_frame_alloc();
    impl_->packet = av_packet_alloc();
    if (impl_->context == nullptr || impl_->frame == nullptr || impl_->packet == nullptr) {
        throw std::bad_alloc();
    }
    AVCodecContext& c = *impl_->context;
    // The size, pixel format and time base have to be in place before avcodec_open2, which checks
    // them.
    c.width = width;
    c.height = height;
    c.pix_fmt = AV_PIX_FMT_GRAY8;
    c.time_base = AVRational{1, 25};
    if (int code = avcodec_open2(&c, codec, nullptr); code < 0) {
        throw std::runtime_error(std::string("the ") + name_of(format) + " encoder: " + media::av_reason(code));
    }
    AVFrame& f = *impl_->frame;
    f.format = AV_PIX_FMT_GRAY8;
    f.width = width;
    f.height = height;
    if (int code = av_frame_get_buffer(&f, 0); code < 0) {
        throw std::runtime_error("a picture buffer: " + media::av_reason(code));
    }
}

// Defined here because unique_ptr can delete an Impl only where the type is complete.
GreyEncoder::~GreyEncoder() = default;

std::span<const std::uint8_t> GreyEncoder::encode(std::span<const std::span<const std::uint8_t>> parts,
                                                  std::string& error)
{
    AVCodecContext& c = *impl_->context;
    AVFrame& f = *impl_->frame;
    if (int code = av_frame_make_writable(&f); code < 0) {
        error = media::av_reason(code);
        return {};
    }
    const auto width = static_cast<std::size_t>(c.width);
    std::size_t row = 0;
    for (std::span<const std::uint8_t> part : parts) {
        // The first test keeps each copy inside its part, the second inside the frame. The row
        // number carries on between parts: at width 4, two parts of 8 bytes fill rows 0 and 1,
        // then 2 and 3.
        for (std::size_t at = 0; at + width <= part.size() && row < static_cast<std::size_t>(c.height);
             at += width, ++row) {
            std::memcpy(f.data[0] + row * static_cast<std::size_t>(f.linesize[0]), part.data() + at, width);
        }
    }
    // Too few rows would leave lines of an earlier picture in the reused frame, so nothing is
    // sent.
    if (row != static_cast<std::size_t>(c.height)) {
        error = "the picture has " + std::to_string(row) + " rows, not " + std::to_string(c.height);
        return {};
    }
    int code = avcodec_send_frame(&c, &f);
    if (code >= 0) {
        code = avcodec_receive_packet(&c, impl_->packet);
    }
    if (code < 0) {
        error = media::av_reason(code);
        return {};
    }
    // Copied out so that the packet can be released at once; the result then depends only on this
    // object.
    impl_->bytes.assign(impl_->packet->data, impl_->packet->data + impl_->packet->size);
    av_packet_unref(impl_->packet);
    return impl_->bytes;
}

}  // namespace format
