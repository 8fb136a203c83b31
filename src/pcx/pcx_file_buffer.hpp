// A whole frame's PCX file built in one buffer, to be written with a single write: the
// header, the 256 rows (imagehi's then imagelow's), the marker and the palette.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "base/result.hpp"
#include "frame/frame.hpp"
#include "pcx/pcx_header.hpp"
#include "pcx/row_encoder.hpp"

namespace pcx {

// The longest file a frame can make: every byte of every row counted.
inline constexpr std::size_t kMaxFileBytes =
    pcx::header::kSize + static_cast<std::size_t>(frame::kFrameHeight) * kMaxRowBytes + 1 + pcx::header::kPaletteBytes;

class PcxFileBuffer {
public:
    // By the fastest row encoder this processor runs.
    PcxFileBuffer() : PcxFileBuffer(fastest_row_encoder()) {}
    // By the row encoder `path`, when this processor runs it.
    static base::Result<PcxFileBuffer> using_path(RowEncoder path);

    // The file's bytes, valid until the next encode or the buffer's end.
    std::span<const std::uint8_t> encode(frame::ConstHalf pimagelow, frame::ConstHalf pimagehi);
    // The same from the frame's rows, top to bottom, in parts of whole rows that add up to
    // the frame.
    std::span<const std::uint8_t> encode(std::span<const std::span<const std::uint8_t>> rows);

private:
    explicit PcxFileBuffer(RowEncoder path);

    struct alignas(64) Storage {
        std::uint8_t bytes[kMaxFileBytes + kRowSlack];
    };
    RowEncoder path_;
    std::unique_ptr<Storage> storage_;
};

}  // namespace pcx
