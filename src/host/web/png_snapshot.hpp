// /snapshot.png: the feed's picture of the moment as a PNG file, through the same encoder
// that U and A save with, so that it is byte for byte the file they would write. Encoded
// once per picture, however many ask for it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/result.hpp"
#include "host/web/picture_feed.hpp"

namespace format {
class FrameEncoder;
}

namespace host::web {

class PngSnapshot {
public:
    explicit PngSnapshot(const PictureFeed& feed);
    ~PngSnapshot();
    PngSnapshot(const PngSnapshot&) = delete;
    PngSnapshot& operator=(const PngSnapshot&) = delete;

    // Fails while the feed has no picture yet, or when the encoder does.
    base::Result<std::shared_ptr<const std::vector<std::uint8_t>>> take();

private:
    const PictureFeed& feed_;
    std::mutex mutex_;
    std::unique_ptr<format::FrameEncoder> encoder_;
    std::vector<std::uint8_t> grey_;
    std::optional<FeedPicture> cached_for_;
    std::shared_ptr<const std::vector<std::uint8_t>> cached_;
};

}  // namespace host::web
