// Pictures turned into a source's own picture (frame/native_picture.hpp) at their own size:
// grey stays grey with its values as they are (8 bits, or 16 for anything deeper: a 12-bit
// camera's pixels stay 0-4095), a Bayer mosaic is demosaiced to RGB by swscale or kept as
// grey, and every other format becomes 8-bit RGB through swscale.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "frame/native_picture.hpp"

struct AVFrame;
struct SwsContext;

namespace media {

class NativeConverter {
public:
    explicit NativeConverter(frame::NativeWanted wanted) : wanted_(wanted) {}
    ~NativeConverter();
    NativeConverter(const NativeConverter&) = delete;
    NativeConverter& operator=(const NativeConverter&) = delete;

    // The layout pictures of `format` (an AVPixelFormat) become; none for a format that
    // cannot be converted.
    static std::optional<frame::PixelLayout> layout_of(int format, frame::NativeWanted wanted);
    std::optional<frame::PixelLayout> layout_of(int format) const { return layout_of(format, wanted_); }

    // A picture in a camera's own buffer, or a decoded frame, into `out` (reshaped to it).
    // False when its format cannot be converted.
    bool convert(const std::uint8_t* const planes[], const int strides[], int width, int height, int format,
                 frame::NativePicture& out);
    bool convert(const AVFrame& picture, frame::NativePicture& out);

private:
    bool through_swscale(const std::uint8_t* const planes[], const int strides[], int width, int height, int format,
                         frame::NativePicture& out);

    frame::NativeWanted wanted_;
    SwsContext* context_ = nullptr;
    std::vector<std::uint8_t> scratch_;  // swscale's rows
};

}  // namespace media
