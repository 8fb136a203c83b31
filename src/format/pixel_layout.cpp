#include "format/pixel_layout.hpp"

namespace format {

const char* name_of(PixelLayout layout)
{
    switch (layout) {
    case PixelLayout::grey8:
        break;
    }
    return "8-bit grey";
}

}  // namespace format
