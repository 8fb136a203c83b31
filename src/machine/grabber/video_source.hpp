// Where the simulated card's live picture comes from: a moving test chart, a still
// picture, a folder of pictures played one per frame, a video, or a camera (live_source).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "frame/geometry.hpp"
#include "frame/grey_image.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/video_timing.hpp"

namespace machine {

using CardPicture = std::span<std::uint8_t, frame::kFrameBytes>;

class VideoSource {
public:
    virtual ~VideoSource() = default;
    // The picture of frame number `frame`. Not const: a source may move on as it is asked
    // (a video decodes ahead). The card's read-out and a control monitor's window call it
    // from two threads at once, so a source that keeps state guards it.
    virtual void render(std::uint64_t frame, CardPicture out) = 0;
};

// All 256 grey levels, fine detail, and bands and a square that move from frame to frame.
class TestChart final : public VideoSource {
public:
    void render(std::uint64_t frame, CardPicture out) override;
};

// Pictures shown in turn, one per frame, looping; a single one is a still picture.
class PictureSequence final : public VideoSource {
public:
    explicit PictureSequence(const std::vector<frame::GreyImage>& pictures);
    // Pictures already at the card's size, kept as they are.
    explicit PictureSequence(std::vector<std::vector<std::uint8_t>> frames) : frames_(std::move(frames)) {}
    void render(std::uint64_t frame, CardPicture out) override;

private:
    std::vector<std::vector<std::uint8_t>> frames_;  // each already 512 x 256
};

// Any picture scaled to the card's 512 x 256: area averaging when it shrinks, nearest
// neighbour when it grows.
std::vector<std::uint8_t> scale_to_card(const frame::GreyImage& picture);

// A picture or video file, which its caller has found to be a regular file: one picture
// is a still picture, more a video that follows `timing` on `clock`, which must be safe
// to read from another thread. Every picture is kept at the card's size only. The reason
// names the file.
base::Result<std::unique_ptr<VideoSource>> open_picture_file(const std::string& path, VideoTiming timing,
                                                             const Clock& clock);
// Every picture of a folder, in natural order (natural_order.hpp), one per frame. The
// reason names the file that refuses the folder.
base::Result<std::unique_ptr<VideoSource>> open_picture_folder(const std::string& folder);

}  // namespace machine
