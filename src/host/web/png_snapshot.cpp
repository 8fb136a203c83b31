/*
 * Encodes the feed's current picture as PNG on request and keeps the result, under one mutex held
 * for the whole request, so that simultaneous askers queue and reuse the first one's bytes while
 * the picture stays the same.
 */
#include "host/web/png_snapshot.hpp"

#include <array>
#include <span>

#include "format/picture_format.hpp"

namespace host::web {

PngSnapshot::PngSnapshot(const PictureFeed& feed) : feed_(feed), grey_(frame::kFrameBytes) {}

// The header only forward-declares FrameEncoder; unique_ptr needs the whole type to delete it.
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
    // Made on the first snapshot asked for, not at start: a run nobody watches needs none.
    if (!encoder_) {
        format::MadeEncoder made = format::make_encoder(format::PictureFormat::png);
        if (!made) {
            return made.error();
        }
        encoder_ = std::move(*made);
    }
    const std::array<std::span<const std::uint8_t>, 1> rows{std::span<const std::uint8_t>(grey_)};
    base::Result<std::span<const std::uint8_t>> bytes = encoder_->encode(rows);
    if (!bytes) {
        return base::Failure{"the PNG encoder: " + bytes.error().reason};
    }
    cached_ = std::make_shared<const std::vector<std::uint8_t>>(bytes->begin(), bytes->end());
    // Keyed by what render() returned, not by the now() above: the feed may move on between the
    // two calls.
    cached_for_ = shown;
    return cached_;
}

}  // namespace host::web
