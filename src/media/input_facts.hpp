// What an open input's video stream says of itself: its pictures' size and pixel layout,
// its codec, its frame rate and its length, as --list-settings shows a file or a stream.
#pragma once

#include <string>

#include "media/media_input.hpp"

namespace media {

struct InputFacts {
    int width = 0;
    int height = 0;
    std::string pixel_format;  // FFmpeg's name for it (gray, yuv420p, rgb48be...); empty when unknown
    std::string codec;         // h264, png, ...
    double rate = 0;           // frames a second, as the stream says; 0 for a single picture or none said
    double seconds = 0;        // its length; 0 when it has none (a live stream) or does not say
};

// Of the picture next() gave, or of the stream as the container describes it before any.
InputFacts facts_of(const MediaInput& input);

}  // namespace media
