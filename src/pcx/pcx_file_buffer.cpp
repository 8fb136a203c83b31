#include "pcx/pcx_file_buffer.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace pcx {
namespace {

// The marker and the grey ramp, which never change.
constexpr std::array<std::uint8_t, 769> make_trailer()
{
    std::array<std::uint8_t, 769> t{};
    t[0] = kPaletteMarker;
    for (std::size_t n = 0; n < 256; ++n) {
        for (std::size_t component = 0; component < 3; ++component) {
            t[1 + 3 * n + component] = static_cast<std::uint8_t>(n);
        }
    }
    return t;
}

constexpr std::array<std::uint8_t, 769> kTrailer = make_trailer();

}  // namespace

PcxFileBuffer::PcxFileBuffer(RowEncoder path) : path_(path), storage_(std::make_unique_for_overwrite<Storage>())
{
    auto here = row_encoders_here();
    if (std::find(here.begin(), here.end(), path) == here.end()) {
        throw std::invalid_argument(std::string("the ") + name_of(path) +
                                    " row encoder does not run on this processor");
    }
}

std::span<const std::uint8_t> PcxFileBuffer::encode(frame::ConstHalf pimagelow, frame::ConstHalf pimagehi)
{
    std::uint8_t* const start = storage_->bytes;
    std::uint8_t* out = std::copy(kHeader.begin(), kHeader.end(), start);
    out = encode_rows(path_, pimagehi.data(), frame::kHalfRows, out);
    out = encode_rows(path_, pimagelow.data(), frame::kHalfRows, out);
    out = std::copy(kTrailer.begin(), kTrailer.end(), out);
    return {start, static_cast<std::size_t>(out - start)};
}

}  // namespace pcx
