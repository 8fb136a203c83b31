/*
 * Opens an FFmpeg video encoder for one picture shape and turns each picture's rows into the bytes
 * of one file. The make functions hand an encoder out only after open has succeeded, so encode can
 * rely on the context, the frame and the packet being there. encode copies the rows into the one
 * frame, sends it and takes back a packet. The span it returns points into that packet, which the
 * next encode empties first.
 */
#include "format/ffmpeg_encoder.hpp"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

#include "format/picture_rows.hpp"
#include "media/av_error.hpp"

namespace format {
namespace {

// The codec's own pixel format for a layout: 16-bit grey in the byte order the codec takes
// (PNG and PGM want big-endian, TIFF little-endian); NONE when it takes neither.
AVPixelFormat pixel_format_of(const AVCodec& codec, PixelLayout layout)
{
    // In order of preference: a codec that offers both grey16 orders gets little-endian, the
    // input's own, and needs no swap.
    std::vector<AVPixelFormat> wanted;
    switch (layout) {
    case PixelLayout::grey8:
        wanted = {AV_PIX_FMT_GRAY8};
        break;
    case PixelLayout::grey16:
        wanted = {AV_PIX_FMT_GRAY16LE, AV_PIX_FMT_GRAY16BE};
        break;
    case PixelLayout::rgb24:
        wanted = {AV_PIX_FMT_RGB24};
        break;
    }
    for (AVPixelFormat format : wanted) {
        // The codec's list ends with AV_PIX_FMT_NONE and may be a null pointer; either way an
        // unmatched layout gives NONE, which open refuses.
        for (const AVPixelFormat* offered = codec.pix_fmts; offered != nullptr && *offered != AV_PIX_FMT_NONE;
             ++offered) {
            if (*offered == format) {
                return format;
            }
        }
    }
    return AV_PIX_FMT_NONE;
}

// A row into the codec's picture: as it is, or with each 16-bit value's bytes swapped.
void copy_row(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes, bool swap16)
{
    if (!swap16) {
        std::memcpy(to, from, bytes);
        return;
    }
    // Bytes 12 34 ab cd become 34 12 cd ab. The test on i + 1 keeps the loop from reading past an
    // odd length.
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        to[i] = from[i + 1];
        to[i + 1] = from[i];
    }
}

// Owns its three FFmpeg objects, so it cannot be copied: two owners would free them twice. open is
// called once, before the first encode.
class FfmpegEncoder final : public FrameEncoder {
public:
    FfmpegEncoder() = default;
    FfmpegEncoder(const FfmpegEncoder&) = delete;
    FfmpegEncoder& operator=(const FfmpegEncoder&) = delete;
    ~FfmpegEncoder() override
    {
        // These calls accept null pointers, so an open that failed halfway is cleaned up here too.
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&context_);
    }

    base::Result<void> open(const char* codec_name, PictureShape shape, const char* options)
    {
        // Refused before anything is allocated. A zero width would also make a row zero bytes
        // long, and for_each_row divides by that length.
        if (shape.width <= 0 || shape.height <= 0) {
            return base::Failure{"a picture of " + std::to_string(shape.width) + " x " + std::to_string(shape.height) +
                                 " pixels has nothing to encode"};
        }
        media::silence_av_libraries();
        const AVCodec* codec = avcodec_find_encoder_by_name(codec_name);
        // The name may belong to an audio encoder, which could not take a picture.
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
        context_->pix_fmt = pixel_format_of(*codec, shape.layout);
        if (context_->pix_fmt == AV_PIX_FMT_NONE) {
            return base::Failure{std::string("the ") + codec_name + " encoder takes no " + name_of(shape.layout) +
                                 " pictures"};
        }
        swap16_ = context_->pix_fmt == AV_PIX_FMT_GRAY16BE;
        // A video encoder does not open without a time base; for single pictures its value has no
        // effect on the pixels.
        context_->time_base = AVRational{1, 25};
        // Square pixels, as every picture is shown: unset, the PNG encoder writes a pHYs
        // chunk of 0:1, an aspect that readers take for unknown or refuse.
        context_->sample_aspect_ratio = AVRational{1, 1};
        AVDictionary* settings = nullptr;
        int code = av_dict_parse_string(&settings, options, "=", ":", 0);
        if (code >= 0) {
            code = avcodec_open2(context_, codec, &settings);
        }
        // avcodec_open2 removes the options it recognises and leaves the rest, so a misspelt name
        // is still here after a successful open. The count has to be taken before the dictionary
        // is freed.
        const bool unknown = code >= 0 && av_dict_count(settings) != 0;  // what the encoder did not take
        av_dict_free(&settings);
        if (code < 0) {
            return base::Failure{std::string("the ") + codec_name + " encoder: " + media::av_reason(code)};
        }
        if (unknown) {
            return base::Failure{std::string("the ") + codec_name + " encoder has no option of " + options};
        }
        // av_frame_get_buffer sizes the buffer from these three fields, so they are set first.
        // They match the context, as the encoder expects of each frame.
        frame_->format = context_->pix_fmt;
        frame_->width = shape.width;
        frame_->height = shape.height;
        if (code = av_frame_get_buffer(frame_, 0); code < 0) {
            return base::Failure{"a picture buffer: " + media::av_reason(code)};
        }
        return {};
    }

    base::Result<std::span<const std::uint8_t>> encode(std::span<const std::span<const std::uint8_t>> rows) override
    {
        av_packet_unref(packet_);  // the last file's bytes, handed out until now
        // The encoder may still hold a reference to the last picture's buffer; in that case the
        // frame gets a new buffer instead of having the shared one overwritten.
        if (int code = av_frame_make_writable(frame_); code < 0) {
            return base::Failure{media::av_reason(code)};
        }
        // FFmpeg may pad its lines, so rows are placed by linesize and not by their own length:
        // with 300-byte rows in 320-byte lines, row 2 starts at byte 640.
        const auto linesize = static_cast<std::size_t>(frame_->linesize[0]);
        // The sizes are checked before the first row is copied, so a picture of the wrong size
        // never reaches the encoder.
        base::Result<void> copied =
            for_each_row(shape_.width, shape_.height, row_bytes(shape_), rows,
                         [this, linesize](std::size_t y, std::span<const std::uint8_t> row) {
                             copy_row(frame_->data[0] + y * linesize, row.data(), row.size(), swap16_);
                         });
        if (!copied) {
            return copied.error();
        }
        // One frame in, one packet out: this relies on an encoder that holds no frames back. One
        // that asked for more input first would be reported as a failure.
        int code = avcodec_send_frame(context_, frame_);
        if (code >= 0) {
            code = avcodec_receive_packet(context_, packet_);
        }
        if (code < 0) {
            return base::Failure{media::av_reason(code)};
        }
        return std::span<const std::uint8_t>(packet_->data, static_cast<std::size_t>(packet_->size));
    }

private:
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    // Owns the bytes of the last file handed out.
    AVPacket* packet_ = nullptr;
    PictureShape shape_;
    bool swap16_ = false;  // our little-endian 16-bit values for a big-endian codec
};

}  // namespace

MadeEncoder make_ffmpeg_encoder(const char* codec, PictureShape shape, const char* options)
{
    auto encoder = std::make_unique<FfmpegEncoder>();
    // On failure the encoder is destroyed on return, along with whatever open had allocated.
    if (base::Result<void> opened = encoder->open(codec, shape, options); !opened) {
        return opened.error();
    }
    return std::unique_ptr<FrameEncoder>(std::move(encoder));
}

MadeEncoder make_tiff_encoder(PictureShape shape)
{
    // The option must be spelt as FFmpeg's TIFF encoder names it; open turns an unknown name into
    // a failure.
    return make_ffmpeg_encoder("tiff", shape, "compression_algo=deflate");
}

MadeEncoder make_pgm_encoder(PictureShape shape)
{
    return make_ffmpeg_encoder("pgm", shape);
}

MadeEncoder make_ppm_encoder(PictureShape shape)
{
    return make_ffmpeg_encoder("ppm", shape);
}

}  // namespace format
