#include "media/native_converter.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace media {
namespace {

using frame::PixelLayout;

bool is_bayer(const AVPixFmtDescriptor& desc)
{
    return (desc.flags & AV_PIX_FMT_FLAG_BAYER) != 0;
}

// One plane of one component, grey or the mosaic of a Bayer sensor.
bool is_grey(const AVPixFmtDescriptor& desc)
{
    return desc.nb_components <= 2 && (desc.flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) == 0;
}

// Whether the first component's values can be read as the integers they are: not bits
// packed in bytes, not floating point.
bool is_integer(const AVPixFmtDescriptor& desc)
{
    return (desc.flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_FLOAT)) == 0;
}

void copy_rows(const std::uint8_t* plane, int stride, int height, frame::NativePicture& out)
{
    for (int y = 0; y < height; ++y) {
        std::memcpy(out.row(y).data(), plane + static_cast<std::ptrdiff_t>(y) * stride, out.row_bytes());
    }
}

// 16-bit values of a big-endian format, into our little-endian rows.
void swap_rows(const std::uint8_t* plane, int stride, int height, frame::NativePicture& out)
{
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = plane + static_cast<std::ptrdiff_t>(y) * stride;
        std::span<std::uint8_t> to = out.row(y);
        for (std::size_t i = 0; i + 1 < to.size(); i += 2) {
            to[i] = from[i + 1];
            to[i + 1] = from[i];
        }
    }
}

}  // namespace

NativeConverter::~NativeConverter()
{
    sws_freeContext(context_);
}

std::optional<PixelLayout> NativeConverter::layout_of(int format, frame::NativeWanted wanted)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    if (desc == nullptr || (desc->flags & AV_PIX_FMT_FLAG_HWACCEL) != 0 ||
        sws_isSupportedInput(static_cast<AVPixelFormat>(format)) == 0) {
        return std::nullopt;
    }
    if (is_bayer(*desc)) {
        // One value a pixel, 8 or 16 bits (its descriptor's components count the 2 x 2 cell).
        const bool deep = av_get_bits_per_pixel(desc) > 8;
        return !wanted.bayer_raw ? PixelLayout::rgb24 : deep ? PixelLayout::grey16 : PixelLayout::grey8;
    }
    if (is_grey(*desc)) {
        return desc->comp[0].depth > 8 ? PixelLayout::grey16 : PixelLayout::grey8;
    }
    return PixelLayout::rgb24;
}

bool NativeConverter::convert(const std::uint8_t* const planes[], const int strides[], int width, int height,
                              int format, frame::NativePicture& out)
{
    const std::optional<PixelLayout> layout = layout_of(format);
    if (!layout || width <= 0 || height <= 0) {
        return false;
    }
    const AVPixFmtDescriptor& desc = *av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    out.reshape(width, height, *layout);
    // Grey of one component, or a mosaic kept raw: the plane holds the values as they are.
    const bool one_plane_as_stored =
        is_bayer(desc) || (is_grey(desc) && desc.nb_components == 1 && is_integer(desc) && desc.comp[0].shift == 0 &&
                           desc.comp[0].step == frame::bytes_per_pixel(*layout));
    if (*layout == PixelLayout::rgb24 && format == AV_PIX_FMT_RGB24) {
        copy_rows(planes[0], strides[0], height, out);
        return true;
    }
    if (*layout != PixelLayout::rgb24 && one_plane_as_stored) {
        // Grey, or a mosaic kept raw: the values as the source stored them.
        if ((desc.flags & AV_PIX_FMT_FLAG_BE) != 0 && *layout == PixelLayout::grey16) {
            swap_rows(planes[0], strides[0], height, out);
        } else {
            copy_rows(planes[0], strides[0], height, out);
        }
        return true;
    }
    if (*layout != PixelLayout::rgb24 && is_integer(desc) && !is_bayer(desc)) {
        // Grey with alpha and other grey of a stored form of its own: the grey values only.
        std::vector<std::uint16_t> values(static_cast<std::size_t>(width));
        const std::uint8_t* data[4] = {planes[0], planes[1], planes[2], planes[3]};
        for (int y = 0; y < height; ++y) {
            av_read_image_line2(values.data(), data, strides, &desc, 0, y, 0, width, 0, 2);
            std::span<std::uint8_t> row = out.row(y);
            for (int x = 0; x < width; ++x) {
                if (*layout == PixelLayout::grey8) {
                    row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(values[static_cast<std::size_t>(x)]);
                } else {
                    row[2 * static_cast<std::size_t>(x)] =
                        static_cast<std::uint8_t>(values[static_cast<std::size_t>(x)]);
                    row[2 * static_cast<std::size_t>(x) + 1] =
                        static_cast<std::uint8_t>(values[static_cast<std::size_t>(x)] >> 8);
                }
            }
        }
        return true;
    }
    return through_swscale(planes, strides, width, height, format, out);
}

bool NativeConverter::through_swscale(const std::uint8_t* const planes[], const int strides[], int width, int height,
                                      int format, frame::NativePicture& out)
{
    AVPixelFormat wanted = AV_PIX_FMT_RGB24;
    if (out.layout == PixelLayout::grey8) {
        wanted = AV_PIX_FMT_GRAY8;
    } else if (out.layout == PixelLayout::grey16) {
        wanted = AV_PIX_FMT_GRAY16LE;
    }
    // The same size: only the pixels' form changes (a mosaic demosaiced, YUV or a palette
    // turned into RGB), so the scaling method never comes into play.
    context_ = sws_getCachedContext(context_, width, height, static_cast<AVPixelFormat>(format), width, height, wanted,
                                    SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (context_ == nullptr) {
        return false;
    }
    // swscale stores whole vectors, past the end of a row that is not a multiple of their
    // size: into rows of its own, with room after the last, then copied.
    constexpr std::size_t kVector = 64;
    const std::size_t stride = (out.row_bytes() + kVector - 1) / kVector * kVector;
    scratch_.resize(stride * static_cast<std::size_t>(height) + kVector);
    std::uint8_t* const destination[] = {scratch_.data(), nullptr, nullptr, nullptr};
    const int destination_strides[] = {static_cast<int>(stride), 0, 0, 0};
    if (sws_scale(context_, planes, strides, 0, height, destination, destination_strides) != height) {
        return false;
    }
    copy_rows(scratch_.data(), static_cast<int>(stride), height, out);
    return true;
}

bool NativeConverter::convert(const AVFrame& picture, frame::NativePicture& out)
{
    return convert(picture.data, picture.linesize, picture.width, picture.height, picture.format, out);
}

}  // namespace media
