// Pictures as files through FFmpeg's encoders (PNG, TIFF, PGM): lossless, one whole file's
// bytes per picture, the library's encoder kept open for a run of pictures.
#pragma once

#include "format/frame_encoder.hpp"
#include "format/pixel_layout.hpp"

namespace format {

// FFmpeg's encoder of that name ("png") for pictures of `shape`, with its `options`
// ("name=value:name=value"); or why there is none: the library lacks it, or it does not
// take the shape or the options.
MadeEncoder make_ffmpeg_encoder(const char* codec, PictureShape shape, const char* options = "");

// TIFF files, and the compression they are written with.
MadeEncoder make_tiff_encoder(PictureShape shape);
// PGM files.
MadeEncoder make_pgm_encoder(PictureShape shape);

}  // namespace format
