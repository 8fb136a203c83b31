// A picture of the FFmpeg input core as the V4L2 and stream cameras hand it over: the card's
// grey, and the picture as the source sent it when the frame asks for that too.
#pragma once

#include "machine/grabber/camera.hpp"
#include "media/media_input.hpp"

namespace host::cameras {

// The picture next() gave, into `frame`; false when it cannot be converted.
inline bool convert(media::MediaInput& input, machine::CameraFrame& frame)
{
    return input.convert(frame.picture) && (frame.native == nullptr || input.convert_native(*frame.native));
}

// The layout the input's pictures take as the source sends them, when it is known.
inline frame::Layouts layouts_of(const media::MediaInput& input)
{
    frame::Layouts layouts;
    if (std::optional<frame::PixelLayout> layout = input.native_layout()) {
        layouts.add(*layout);
    }
    return layouts;
}

}  // namespace host::cameras
