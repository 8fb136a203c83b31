#include "host/web/png_snapshot.hpp"

#include <array>
#include <exception>
#include <span>

#include "format/grey_encoder.hpp"

namespace host::web {
namespace {

// Made on the first snapshot asked for, not at start: a run nobody watches needs none.
base::Result<std::unique_ptr<format::GreyEncoder>> png_encoder()
{
    try {
        return std::make_unique<format::GreyEncoder>(format::PictureFormat::png, frame::kFrameWidth,
                                                     frame::kFrameHeight);
    } catch (const std::exception& e) {
        return base::Failure{e.what()};
    }
}

}  // namespace

PngSnapshot::PngSnapshot(const PictureFeed& feed) : feed_(feed), grey_(frame::kFrameBytes) {}

PngSnapshot::~PngSnapshot() = default;

base::Result<std::shared_ptr<const std::vector<std::uint8_t>>> PngSnapshot::take()
{
    std::lock_guard lock(mutex_);
    if (cached_for_ && feed_.now() == *cached_for_) {
        return cached_;
    }
    std::optional<FeedPicture> shown = feed_.render(GreyFrame(grey_.data(), grey_.size()));
    if (!shown) {
        return base::Failure{"no frame yet"};
    }
    if (!encoder_) {
        auto made = png_encoder();
        if (!made) {
            return made.error();
        }
        encoder_ = std::move(*made);
    }
    const std::array<std::span<const std::uint8_t>, 1> parts{std::span<const std::uint8_t>(grey_)};
    std::string error;
    std::span<const std::uint8_t> bytes = encoder_->encode(parts, error);
    if (bytes.empty()) {
        return base::Failure{"the PNG encoder: " + error};
    }
    cached_ = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
    cached_for_ = shown;
    return cached_;
}

}  // namespace host::web
