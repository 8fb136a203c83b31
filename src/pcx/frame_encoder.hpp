// A whole frame as a PCX file through any byte writer (put), stopping at the first byte
// refused; the file is built in one buffer first (pcx_file_buffer.hpp), which is what
// saving writes directly.
#pragma once

#include "pcx/pcx_file_buffer.hpp"
#include "settings/frame.hpp"

namespace pcx {

template <typename Out> void encode_frame(Out& out, settings::ConstHalf pimagelow, settings::ConstHalf pimagehi)
{
    PcxFileBuffer file;
    std::span<const std::uint8_t> bytes = file.encode(pimagelow, pimagehi);
    for (std::uint8_t byte : bytes) {
        if (!out.put(byte)) {
            return;
        }
    }
}

}  // namespace pcx
