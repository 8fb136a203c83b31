/*
 * Picks one of two PCX encoders by shape and puts both behind FrameEncoder. A shape equal to
 * kCardFrame gets the fixed-size one, which checks the rows itself before passing them on. Other
 * shapes are checked against PCX's limits once, when the encoder is made.
 */
#include "format/pcx_frame_encoder.hpp"

#include <string>

#include "pcx/pcx_any_size.hpp"
#include "pcx/pcx_file_buffer.hpp"

namespace format {
namespace {

// The card's frame, by the row encoders made for its 512-pixel rows: byte for byte what U writes.
class PcxFrameEncoder final : public FrameEncoder {
public:
    base::Result<std::span<const std::uint8_t>> encode(std::span<const std::span<const std::uint8_t>> rows) override
    {
        std::size_t bytes = 0;
        for (std::span<const std::uint8_t> part : rows) {
            // Each part must hold whole rows; the total alone would let through parts that split a
            // row between them.
            if (part.size() % frame::kFrameWidth != 0) {
                return base::Failure{"the picture's rows are not " + std::to_string(frame::kFrameWidth) + " pixels"};
            }
            bytes += part.size();
        }
        if (bytes != frame::kFrameBytes) {
            return base::Failure{"the picture has " + std::to_string(bytes / frame::kFrameWidth) + " rows, not " +
                                 std::to_string(frame::kFrameHeight)};
        }
        return buffer_.encode(rows);
    }

private:
    pcx::PcxFileBuffer buffer_;
};

// Any other size of 8-bit grey: a source's own pictures.
class PcxPictureEncoder final : public FrameEncoder {
public:
    explicit PcxPictureEncoder(PictureShape shape) : shape_(shape) {}
    base::Result<std::span<const std::uint8_t>> encode(std::span<const std::span<const std::uint8_t>> rows) override
    {
        // PcxAnySize is built without a size, so the shape goes along with each call.
        return encoder_.encode(shape_.width, shape_.height, rows);
    }

private:
    PictureShape shape_;
    pcx::PcxAnySize encoder_;
};

}  // namespace

MadeEncoder make_pcx_encoder(PictureShape shape)
{
    // The comparison covers the layout as well as the width and height, so a 16-bit picture of the
    // card's size does not match.
    if (shape == kCardFrame) {
        return std::unique_ptr<FrameEncoder>(std::make_unique<PcxFrameEncoder>());
    }
    if (base::Result<void> holds = pcx::pcx_holds_size(shape.width, shape.height); !holds) {
        return holds.error();
    }
    return std::unique_ptr<FrameEncoder>(std::make_unique<PcxPictureEncoder>(shape));
}

}  // namespace format
