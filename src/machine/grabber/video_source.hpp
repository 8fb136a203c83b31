// Where the simulated card's live picture comes from: a moving test chart, a still
// picture, a folder of pictures played one per frame, a video, or a camera (live_source).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "frame/geometry.hpp"
#include "frame/grey_image.hpp"
#include "frame/native_picture.hpp"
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
    // The same, and beside it the picture as the source itself has it (its own size and
    // depth), for a source opened to keep those; null for one that keeps none (the chart's
    // picture is the card's own). The reason when it cannot be had. The card alone calls it,
    // when it freezes.
    virtual base::Result<frame::NativeRef> render_with_native(std::uint64_t frame, CardPicture out)
    {
        render(frame, out);
        return frame::NativeRef{};
    }
    // The layouts its own pictures come in, as far as it knows them before they come: the
    // card's grey for one that keeps none; empty when only its pictures will tell.
    virtual frame::Layouts native_layouts() const { return {frame::PixelLayout::grey8}; }
};

// All 256 grey levels, fine detail, and bands and a square that move from frame to frame.
class TestChart final : public VideoSource {
public:
    void render(std::uint64_t frame, CardPicture out) override;
};

// Pictures shown in turn, one per frame, looping; a single one is a still picture.
class PictureSequence final : public VideoSource {
public:
    // Each picture's own, when the source keeps them: picture `index` loaded when a frozen
    // frame shows it (a folder's pictures are not all held at their own size at once).
    struct Natives {
        std::function<base::Result<frame::NativeRef>(std::size_t index)> load;
        frame::Layouts layouts;
    };

    explicit PictureSequence(const std::vector<frame::GreyImage>& pictures);
    // Pictures already at the card's size, kept as they are.
    explicit PictureSequence(std::vector<std::vector<std::uint8_t>> frames, std::optional<Natives> natives = {})
        : frames_(std::move(frames)), natives_(std::move(natives))
    {
    }
    void render(std::uint64_t frame, CardPicture out) override;
    base::Result<frame::NativeRef> render_with_native(std::uint64_t frame, CardPicture out) override;
    frame::Layouts native_layouts() const override;

private:
    std::vector<std::vector<std::uint8_t>> frames_;  // each already 512 x 256
    std::optional<Natives> natives_;
    std::mutex native_mutex_;  // the last one loaded, which the next freeze often shows again
    std::optional<std::size_t> native_index_;
    frame::NativeRef native_;
};

// Any picture scaled to the card's 512 x 256: area averaging when it shrinks, nearest
// neighbour when it grows.
std::vector<std::uint8_t> scale_to_card(const frame::GreyImage& picture);

// A picture or video file, which its caller has found to be a regular file: one picture
// is a still picture, more a video that follows `timing` on `clock`, which must be safe
// to read from another thread. Every picture is kept at the card's size, and with `native`
// at its own size and depth too. The reason names the file.
base::Result<std::unique_ptr<VideoSource>> open_picture_file(const std::string& path, VideoTiming timing,
                                                             const Clock& clock,
                                                             std::optional<frame::NativeWanted> native = {});
// Every picture of a folder, in natural order (natural_order.hpp), one per frame; with
// `native`, each frozen frame's at its own size and depth too. The reason names the file
// that refuses the folder.
base::Result<std::unique_ptr<VideoSource>> open_picture_folder(const std::string& folder,
                                                               std::optional<frame::NativeWanted> native = {});

}  // namespace machine
