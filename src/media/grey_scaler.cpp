/*
 * Turns pictures into grey bytes of one fixed size; the frame and grey-image overloads only gather
 * planes and strides for the raw one. The swscale context is kept between calls, so two threads
 * must not share a scaler.
 */
#include "media/grey_scaler.hpp"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace media {

GreyScaler::~GreyScaler()
{
    sws_freeContext(context_);
}

bool GreyScaler::scale(const std::uint8_t* const planes[], const int strides[], int width, int height, int format,
                       std::span<std::uint8_t> out)
{
    // swscale gets only a pointer, so a span of another size is refused here.
    if (out.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) || width <= 0 ||
        height <= 0) {
        return false;
    }
    // One shrinking side is enough: 640 x 100 into 320 x 200 is averaged.
    const int flags = width > width_ || height > height_ ? SWS_AREA : SWS_POINT;
    // Reuses the context while the parameters match, otherwise frees it and makes another, so the
    // result must replace context_.
    context_ = sws_getCachedContext(context_, width, height, static_cast<AVPixelFormat>(format), width_, height_,
                                    AV_PIX_FMT_GRAY8, flags, nullptr, nullptr, nullptr);
    if (context_ == nullptr) {
        return false;
    }
    std::uint8_t* const destination[] = {out.data(), nullptr, nullptr, nullptr};
    const int destination_strides[] = {width_, 0, 0, 0};
    return sws_scale(context_, planes, strides, 0, height, destination, destination_strides) == height_;
}

bool GreyScaler::scale(const AVFrame& frame, std::span<std::uint8_t> out)
{
    return scale(frame.data, frame.linesize, frame.width, frame.height, frame.format, out);
}

bool GreyScaler::scale(const frame::GreyImage& picture, std::span<std::uint8_t> out)
{
    // The stride below is the width, so rows must be packed without padding.
    if (picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
        return false;
    }
    const std::uint8_t* const planes[] = {picture.pixels.data(), nullptr, nullptr, nullptr};
    const int strides[] = {picture.width, 0, 0, 0};
    return scale(planes, strides, picture.width, picture.height, AV_PIX_FMT_GRAY8, out);
}

}  // namespace media
