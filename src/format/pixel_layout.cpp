#include "format/pixel_layout.hpp"

#include "text/translate.hpp"

namespace format {

const char* name_of(PixelLayout layout)
{
    switch (layout) {
    case PixelLayout::grey16:
        return text::N_("16-bit grey");
    case PixelLayout::rgb24:
        return text::N_("RGB");
    case PixelLayout::grey8:
        break;
    }
    return text::N_("8-bit grey");
}

}  // namespace format
