#include "format/pcx_frame_encoder.hpp"

#include <string>

#include "pcx/pcx_file_buffer.hpp"
#include "text/format.hpp"
#include "text/translate.hpp"

namespace format {
namespace {

class PcxFrameEncoder final : public FrameEncoder {
public:
    base::Result<std::span<const std::uint8_t>> encode(std::span<const std::span<const std::uint8_t>> rows) override
    {
        std::size_t bytes = 0;
        for (std::span<const std::uint8_t> part : rows) {
            if (part.size() % frame::kFrameWidth != 0) {
                return base::Failure{
                    text::format(text::tr("the picture's rows are not %d pixels"), {frame::kFrameWidth})};
            }
            bytes += part.size();
        }
        if (bytes != frame::kFrameBytes) {
            return base::Failure{text::format(text::tr("the picture has %d rows, not %d"),
                                              {static_cast<int>(bytes / frame::kFrameWidth), frame::kFrameHeight})};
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
        return base::Failure{text::format(text::tr("PCX files are written at the card's %d x %d only"),
                                          {kCardFrame.width, kCardFrame.height})};
    }
    return std::unique_ptr<FrameEncoder>(std::make_unique<PcxFrameEncoder>());
}

}  // namespace format
