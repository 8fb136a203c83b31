/*
 * Gives each pixel layout its wording for messages, with 8-bit grey as the fallback.
 */
#include "format/pixel_layout.hpp"

namespace format {

const char* name_of(PixelLayout layout)
{
    switch (layout) {
    case PixelLayout::grey16:
        return "16-bit grey";
    case PixelLayout::rgb24:
        return "RGB";
    case PixelLayout::grey8:
        break;
    }
    return "8-bit grey";
}

}  // namespace format
