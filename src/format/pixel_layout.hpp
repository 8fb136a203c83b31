// The shape an encoder is made for: a picture's size and pixel layout (frame/native_picture.hpp).
#pragma once

#include "frame/geometry.hpp"
#include "frame/native_picture.hpp"

namespace format {

using frame::Layouts;
using frame::PixelLayout;

// "8-bit grey", "16-bit grey", "RGB", for messages.
const char* name_of(PixelLayout layout);

struct PictureShape {
    int width = 0;
    int height = 0;
    PixelLayout layout = PixelLayout::grey8;
    bool operator==(const PictureShape&) const = default;
};

inline constexpr PictureShape kCardFrame{frame::kFrameWidth, frame::kFrameHeight, PixelLayout::grey8};

inline PictureShape shape_of(const frame::NativePicture& picture)
{
    return {picture.width, picture.height, picture.layout};
}

}  // namespace format
