// PCX files through this program's own encoder (pcx/), behind the frame-encoder interface.
#pragma once

#include "format/frame_encoder.hpp"
#include "format/pixel_layout.hpp"

namespace format {

// The PCX encoder writes the card's 512 x 256 frame; another shape is refused, saying so.
MadeEncoder make_pcx_encoder(PictureShape shape);

}  // namespace format
