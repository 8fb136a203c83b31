/*
 * Builds a frame's PCX file in one reusable buffer and returns a view of it. The row encoder is
 * fixed at construction, and using_path first checks that this processor runs it. Both encode
 * forms end in the one taking parts, where a single write pointer advances through header, rows
 * and trailer.
 */
#include "pcx/pcx_file_buffer.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <string>

namespace pcx {
PcxFileBuffer::PcxFileBuffer(RowEncoder path) : path_(path), storage_(std::make_unique_for_overwrite<Storage>()) {}

base::Result<PcxFileBuffer> PcxFileBuffer::using_path(RowEncoder path)
{
    auto here = row_encoders_here();
    if (std::find(here.begin(), here.end(), path) == here.end()) {
        return base::Failure{std::string("the ") + name_of(path) + " row encoder does not run on this processor"};
    }
    return PcxFileBuffer(path);
}

std::span<const std::uint8_t> PcxFileBuffer::encode(frame::ConstHalf pimagelow, frame::ConstHalf pimagehi)
{
    // The high half comes first because parts are written in the order given.
    const std::array<std::span<const std::uint8_t>, 2> rows{pimagehi, pimagelow};
    return encode(rows);
}

std::span<const std::uint8_t> PcxFileBuffer::encode(std::span<const std::span<const std::uint8_t>> rows)
{
    std::uint8_t* const start = storage_->bytes;
    std::uint8_t* out = std::copy(kHeader.begin(), kHeader.end(), start);
    [[maybe_unused]] std::size_t encoded = 0;
    for (std::span<const std::uint8_t> part : rows) {
        // Under NDEBUG these checks vanish; callers must still pass exactly one frame.
        assert(part.size() % frame::kFrameWidth == 0);
        const auto count = static_cast<int>(part.size() / frame::kFrameWidth);
        out = encode_rows(path_, part.data(), count, out);
        encoded += part.size();
    }
    assert(encoded == frame::kFrameBytes);
    out = std::copy(kTrailer.begin(), kTrailer.end(), out);
    return {start, static_cast<std::size_t>(out - start)};
}

}  // namespace pcx
