// A whole frame as a PCX file through any byte writer: the file is built in one buffer
// (pcx_file_buffer.hpp) and handed over whole when the writer takes a block, byte by
// byte otherwise, stopping at the first byte refused.
#pragma once

#include "pcx/pcx_file_buffer.hpp"
#include "settings/frame.hpp"

namespace pcx {

template <typename Out> void encode_frame(Out& out, settings::ConstHalf pimagelow, settings::ConstHalf pimagehi)
{
    PcxFileBuffer file;
    std::span<const std::uint8_t> bytes = file.encode(pimagelow, pimagehi);
    // A failed write shows in the stream's own state; the caller looks there.
    if constexpr (requires { out.write(bytes.data(), bytes.size()); }) {
        out.write(bytes.data(), bytes.size());
    } else {
        for (std::uint8_t byte : bytes) {
            if (!out.put(byte)) {
                return;
            }
        }
    }
}

}  // namespace pcx
