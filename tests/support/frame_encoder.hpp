// For tests: a whole frame as a PCX file through any byte writer (put), stopping at the
// first byte refused; the bytes are those of the one buffer saving writes
// (pcx_file_buffer.hpp).
#pragma once

#include "frame/frame.hpp"
#include "pcx/pcx_file_buffer.hpp"

namespace test_support {

template <typename Out> void encode_frame(Out& out, frame::ConstHalf pimagelow, frame::ConstHalf pimagehi)
{
    pcx::PcxFileBuffer file;
    std::span<const std::uint8_t> bytes = file.encode(pimagelow, pimagehi);
    for (std::uint8_t byte : bytes) {
        if (!out.put(byte)) {
            return;
        }
    }
}

}  // namespace test_support
