#include "format/pcx_frame_encoder.hpp"

#include <string>

#include "pcx/pcx_file_buffer.hpp"

namespace format {
namespace {

class PcxFrameEncoder final : public FrameEncoder {
public:
    base::Result<std::span<const std::uint8_t>> encode(std::span<const std::span<const std::uint8_t>> rows) override
    {
        std::size_t bytes = 0;
        for (std::span<const std::uint8_t> part : rows) {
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

}  // namespace

MadeEncoder make_pcx_encoder(PictureShape shape)
{
    if (shape.width != kCardFrame.width || shape.height != kCardFrame.height || shape.layout != kCardFrame.layout) {
        return base::Failure{"PCX files are written at the card's " + std::to_string(kCardFrame.width) + " x " +
                             std::to_string(kCardFrame.height) + " only"};
    }
    return std::unique_ptr<FrameEncoder>(std::make_unique<PcxFrameEncoder>());
}

}  // namespace format
