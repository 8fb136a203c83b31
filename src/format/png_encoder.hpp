// PNG files through this program's own row filtering and libdeflate: the per-row filter
// choice libpng makes by default, compressed by libdeflate, for files as small as libpng's
// in a fraction of its time.
#pragma once

#include <cstdint>

#include "format/frame_encoder.hpp"
#include "format/pixel_layout.hpp"

namespace format {

// The samples a PNG file holds, as the encoder is handed them: 8-bit grey, 16-bit grey
// (two bytes a pixel, little-endian, as pictures hold them in memory) or 8-bit RGB.
enum class PngSamples : std::uint8_t { grey8, grey16_little_endian, rgb8 };

// A PNG encoder for pictures of `width` x `height` in `samples`; or why there is none.
MadeEncoder make_png_encoder(int width, int height, PngSamples samples);
// The same for a picture shape.
MadeEncoder make_png_encoder(PictureShape shape);

}  // namespace format
