#include "machine/grabber/video_source.hpp"

#include <algorithm>
#include <iterator>

#include "media/grey_scaler.hpp"

namespace machine {
namespace {

constexpr int kBandRows = 32;

std::uint8_t& pixel(CardPicture out, int x, int y)
{
    return out[static_cast<std::size_t>(y) * frame::kFrameWidth + static_cast<std::size_t>(x)];
}

}  // namespace

void TestChart::render(std::uint64_t frame, CardPicture out)
{
    const int shift = static_cast<int>(frame % 512);
    for (int y = 0; y < frame::kFrameHeight; ++y) {
        for (int x = 0; x < frame::kFrameWidth; ++x) {
            std::uint8_t v;
            if (y < kBandRows) {
                v = static_cast<std::uint8_t>(x / 2);  // every level, left to right
            } else if (y < 2 * kBandRows) {
                // Stripes from 1 to 8 pixels wide, then a one-pixel checkerboard.
                int width = 1 + x / 64;
                v = (x < 448 ? (x / width) % 2 : (x + y) % 2) != 0 ? 255 : 0;
            } else {
                v = static_cast<std::uint8_t>((x + 2 * y + 4 * shift) / 2);  // diagonal bands that move
            }
            pixel(out, x, y) = v;
        }
    }
    // A square that crosses the picture, white framed in black.
    int left = (shift * 4) % (frame::kFrameWidth - 48);
    int top = 2 * kBandRows + 40 + static_cast<int>((frame / 4) % 80);
    for (int y = top; y < top + 48; ++y) {
        for (int x = left; x < left + 48; ++x) {
            bool border = y < top + 4 || y >= top + 44 || x < left + 4 || x >= left + 44;
            pixel(out, x, y) = border ? 0 : 255;
        }
    }
}

std::vector<std::uint8_t> scale_to_card(const frame::GreyImage& picture)
{
    std::vector<std::uint8_t> out(frame::kFrameBytes);
    media::GreyScaler(frame::kFrameWidth, frame::kFrameHeight).scale(picture, out);
    return out;
}

PictureSequence::PictureSequence(const std::vector<frame::GreyImage>& pictures)
{
    std::transform(pictures.begin(), pictures.end(), std::back_inserter(frames_), scale_to_card);
}

void PictureSequence::render(std::uint64_t frame, CardPicture out)
{
    // Needs at least one picture, as a remainder by zero is undefined; with 3 pictures, frame 7
    // shows index 1.
    const auto& picture = frames_[frame % frames_.size()];
    std::copy(picture.begin(), picture.end(), out.begin());
}

base::Result<frame::NativeRef> PictureSequence::render_with_native(std::uint64_t frame, CardPicture out)
{
    render(frame, out);
    if (!natives_) {
        return frame::NativeRef{};
    }
    const std::size_t index = frame % frames_.size();
    std::lock_guard lock(native_mutex_);
    if (native_index_ != index) {
        base::Result<frame::NativeRef> loaded = natives_->load(index);
        if (!loaded) {
            return loaded.error();
        }
        native_ = std::move(*loaded);
        native_index_ = index;
    }
    return native_;
}

frame::Layouts PictureSequence::native_layouts() const
{
    return natives_ ? natives_->layouts : VideoSource::native_layouts();
}

}  // namespace machine
