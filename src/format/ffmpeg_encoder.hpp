// Pictures as files through FFmpeg's encoders (PNG, TIFF, PGM, PPM): lossless, one whole file's
// bytes per picture, the library's encoder kept open for a run of pictures.
#pragma once

#include "format/frame_encoder.hpp"
#include "format/pixel_layout.hpp"

namespace format {

// FFmpeg's encoder of that name ("png") for pictures of `shape`; or why there is none: the
// library lacks it, or it does not take the shape.
MadeEncoder make_ffmpeg_encoder(const char* codec, PictureShape shape);

}  // namespace format
