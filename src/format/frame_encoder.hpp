// The one interface every picture format's encoder has: a picture's rows in, a whole file's
// bytes out. An encoder is made for one shape and kept for a run of pictures.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "base/result.hpp"
#include "frame/frame.hpp"
#include "frame/native_picture.hpp"

namespace format {

class FrameEncoder {
public:
    virtual ~FrameEncoder() = default;

    // The picture's rows, top to bottom, given in consecutive parts (the card's frame comes
    // as its two halves) whose sizes add up to the shape the encoder was made for. The
    // file's bytes stay valid until the next encode; a picture of another size is refused.
    virtual base::Result<std::span<const std::uint8_t>> encode(std::span<const std::span<const std::uint8_t>> rows) = 0;
};

using MadeEncoder = base::Result<std::unique_ptr<FrameEncoder>>;

// The card's frame as an encoder takes it: imagehi's rows, then imagelow's.
inline base::Result<std::span<const std::uint8_t>> encode_frame(FrameEncoder& encoder, frame::ConstHalf pimagelow,
                                                                frame::ConstHalf pimagehi)
{
    const std::array<std::span<const std::uint8_t>, 2> rows{pimagehi, pimagelow};
    return encoder.encode(rows);
}

}  // namespace format

namespace format {

// A source's own picture as an encoder made for its shape takes it: its rows in one part.
inline base::Result<std::span<const std::uint8_t>> encode_native(FrameEncoder& encoder,
                                                                 const frame::NativePicture& picture)
{
    const std::array<std::span<const std::uint8_t>, 1> rows{std::span<const std::uint8_t>(picture.bytes)};
    return encoder.encode(rows);
}

}  // namespace format
