// PCX files through this program's own encoder (pcx/), behind the frame-encoder interface:
// the card's frame by its fast row encoders, any other 8-bit grey picture line by line.
#pragma once

#include "format/frame_encoder.hpp"
#include "format/pixel_layout.hpp"

namespace format {

// 8-bit grey pictures (the table keeps other layouts away) of any size a PCX file holds;
// another size is refused, saying so.
MadeEncoder make_pcx_encoder(PictureShape shape);

}  // namespace format
