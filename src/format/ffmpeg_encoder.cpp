#include "format/ffmpeg_encoder.hpp"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "media/av_error.hpp"

namespace format {
namespace {

AVPixelFormat pixel_format_of(PixelLayout layout)
{
    switch (layout) {
    case PixelLayout::grey8:
        break;
    }
    return AV_PIX_FMT_GRAY8;
}

std::size_t bytes_per_row(PictureShape shape)
{
    switch (shape.layout) {
    case PixelLayout::grey8:
        break;
    }
    return static_cast<std::size_t>(shape.width);
}

class FfmpegEncoder final : public FrameEncoder {
public:
    FfmpegEncoder() = default;
    FfmpegEncoder(const FfmpegEncoder&) = delete;
    FfmpegEncoder& operator=(const FfmpegEncoder&) = delete;
    ~FfmpegEncoder() override
    {
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&context_);
    }

    base::Result<void> open(const char* codec_name, PictureShape shape)
    {
        if (shape.width <= 0 || shape.height <= 0) {
            return base::Failure{"a picture of " + std::to_string(shape.width) + " x " + std::to_string(shape.height) +
                                 " pixels has nothing to encode"};
        }
        media::silence_av_libraries();
        const AVCodec* codec = avcodec_find_encoder_by_name(codec_name);
        if (codec == nullptr || codec->type != AVMEDIA_TYPE_VIDEO) {
            return base::Failure{std::string("no ") + codec_name + " encoder in this FFmpeg"};
        }
        context_ = avcodec_alloc_context3(codec);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (context_ == nullptr || frame_ == nullptr || packet_ == nullptr) {
            return base::Failure{std::string("the ") + codec_name + " encoder: out of memory", ENOMEM};
        }
        shape_ = shape;
        context_->width = shape.width;
        context_->height = shape.height;
        context_->pix_fmt = pixel_format_of(shape.layout);
        context_->time_base = AVRational{1, 25};
        // Square pixels, as every picture is shown: unset, the PNG encoder writes a pHYs
        // chunk of 0:1, an aspect that readers take for unknown or refuse.
        context_->sample_aspect_ratio = AVRational{1, 1};
        if (int code = avcodec_open2(context_, codec, nullptr); code < 0) {
            return base::Failure{std::string("the ") + codec_name + " encoder: " + media::av_reason(code)};
        }
        frame_->format = context_->pix_fmt;
        frame_->width = shape.width;
        frame_->height = shape.height;
        if (int code = av_frame_get_buffer(frame_, 0); code < 0) {
            return base::Failure{"a picture buffer: " + media::av_reason(code)};
        }
        return {};
    }

    base::Result<std::span<const std::uint8_t>> encode(std::span<const std::span<const std::uint8_t>> rows) override
    {
        if (int code = av_frame_make_writable(frame_); code < 0) {
            return base::Failure{media::av_reason(code)};
        }
        const std::size_t width = bytes_per_row(shape_);
        const auto height = static_cast<std::size_t>(shape_.height);
        std::size_t row = 0;
        for (std::span<const std::uint8_t> part : rows) {
            if (part.size() % width != 0 || row + part.size() / width > height) {
                return base::Failure{"the picture is not " + std::to_string(shape_.width) + " x " +
                                     std::to_string(shape_.height)};
            }
            for (std::size_t at = 0; at < part.size(); at += width, ++row) {
                std::memcpy(frame_->data[0] + row * static_cast<std::size_t>(frame_->linesize[0]), part.data() + at,
                            width);
            }
        }
        if (row != height) {
            return base::Failure{"the picture has " + std::to_string(row) + " rows, not " + std::to_string(height)};
        }
        int code = avcodec_send_frame(context_, frame_);
        if (code >= 0) {
            code = avcodec_receive_packet(context_, packet_);
        }
        if (code < 0) {
            return base::Failure{media::av_reason(code)};
        }
        bytes_.assign(packet_->data, packet_->data + packet_->size);
        av_packet_unref(packet_);
        return std::span<const std::uint8_t>(bytes_);
    }

private:
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    PictureShape shape_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

MadeEncoder make_ffmpeg_encoder(const char* codec, PictureShape shape)
{
    auto encoder = std::make_unique<FfmpegEncoder>();
    if (base::Result<void> opened = encoder->open(codec, shape); !opened) {
        return opened.error();
    }
    return std::unique_ptr<FrameEncoder>(std::move(encoder));
}

}  // namespace format
