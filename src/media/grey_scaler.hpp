// Scales and converts pictures to 8-bit grey of a fixed size with swscale: area averaging
// when a picture shrinks, nearest neighbour when it grows, so that every source pixel
// counts and small test pictures keep their sharp edges.
#pragma once

#include <cstdint>
#include <span>

#include "frame/grey_image.hpp"

struct AVFrame;
struct SwsContext;

namespace media {

class GreyScaler {
public:
    GreyScaler(int width, int height) : width_(width), height_(height) {}
    ~GreyScaler();
    GreyScaler(const GreyScaler&) = delete;
    GreyScaler& operator=(const GreyScaler&) = delete;

    // `out` holds width * height bytes. False when swscale cannot convert the frame's format.
    bool scale(const AVFrame& frame, std::span<std::uint8_t> out);
    bool scale(const frame::GreyImage& picture, std::span<std::uint8_t> out);
    // A picture in a camera's own buffer; `format` is an AVPixelFormat.
    bool scale(const std::uint8_t* const planes[], const int strides[], int width, int height, int format,
               std::span<std::uint8_t> out);

private:
    int width_;
    int height_;
    SwsContext* context_ = nullptr;
};

}  // namespace media
