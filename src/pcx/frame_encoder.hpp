// A whole frame as a PCX file: header, the 256 rows of the two halves through encLine
// (one row staged at a time), marker and palette.
#pragma once

#include <algorithm>
#include <array>

#include "pcx/encoder.hpp"
#include "pcx/pcx_layout.hpp"
#include "settings/frame.hpp"

namespace pcx {

template <typename Out> void encode_frame(Out& out, settings::ConstHalf pimagelow, settings::ConstHalf pimagehi)
{
    write_header(out);
    std::array<std::uint8_t, settings::kFrameWidth> bufr;
    for (settings::ConstHalf half : {pimagehi, pimagelow}) {
        for (int r = 0; r < settings::kHalfRows; ++r) {
            auto row = half.subspan(static_cast<std::size_t>(r) * settings::kFrameWidth, settings::kFrameWidth);
            std::copy(row.begin(), row.end(), bufr.begin());
            // A failed write shows in the stream's own state; the caller looks there.
            encLine(bufr.data(), settings::kFrameWidth, out);
        }
    }
    write_palette(out);
}

}  // namespace pcx
