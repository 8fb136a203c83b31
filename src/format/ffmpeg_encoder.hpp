// Pictures as files through FFmpeg's encoders (PNG, TIFF, PGM, PPM): lossless, one whole file's
// bytes per picture, the library's encoder kept open for a run of pictures.
#pragma once

#include "format/frame_encoder.hpp"
#include "format/pixel_layout.hpp"

namespace format {

// FFmpeg's encoder of that name ("png") for pictures of `shape`, with its `options`
// ("name=value:name=value"); or why there is none: the library lacks it, or it does not
// take the shape or the options.
MadeEncoder make_ffmpeg_encoder(const char* codec, PictureShape shape, const char* options = "");

// TIFF files, deflated: on the card's frames (the test chart) 2.4 KB against packbits'
// 124 KB and LZW's 42 KB, in 1.5 x packbits' time; on a camera's noisy frame 92 KB against
// 131 KB and 110 KB, in 5.4 ms (the time our PNG takes). A series is bound by the bytes it
// puts on the disk, not by encoding, which runs on its writers side by side
// (bench/picture_options).
MadeEncoder make_tiff_encoder(PictureShape shape);
// PGM files.
MadeEncoder make_pgm_encoder(PictureShape shape);
// PPM files.
MadeEncoder make_ppm_encoder(PictureShape shape);

}  // namespace format
