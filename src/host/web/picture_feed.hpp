// What the web server shows: the picture of the moment, read from the server's threads,
// never waiting on the card's. Interactive, the card's video output; headless, each frame
// as the capture acquires it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "frame/geometry.hpp"
#include "machine/grabber/video_output.hpp"

namespace host::web {

enum class Signal : std::uint8_t {
    live,
    frozen,   // G holds the card's frame
    none,     // a dead card, or a camera that stopped: black
    waiting,  // a headless capture before its first frame
};

// The picture of one moment: `id` changes whenever the picture does.
struct FeedPicture {
    std::uint64_t id = 0;
    Signal signal = Signal::waiting;
    bool operator==(const FeedPicture&) const = default;
};

using GreyFrame = std::span<std::uint8_t, frame::kFrameBytes>;

class PictureFeed {
public:
    virtual ~PictureFeed() = default;
    virtual FeedPicture now() const = 0;
    // The picture of the moment, its rows top to bottom, and which picture it is; nothing
    // while there is none yet (waiting).
    virtual std::optional<FeedPicture> render(GreyFrame out) const = 0;
};

// What the control monitor shows: live, frozen after G, or nothing.
class OutputFeed final : public PictureFeed {
public:
    explicit OutputFeed(const machine::VideoOutput& output);
    FeedPicture now() const override;
    std::optional<FeedPicture> render(GreyFrame out) const override;

private:
    const machine::VideoOutput& output_;
    mutable std::atomic<bool> looked_{false};  // the output told that it is watched
};

// The newest frame a headless capture acquired: the capture leaves a copy and goes on.
class FrameMailbox final : public PictureFeed {
public:
    FrameMailbox() : frame_(frame::kFrameBytes) {}
    // imagehi holds the top rows, imagelow the bottom ones.
    void post(std::span<const std::uint8_t> pimagelow, std::span<const std::uint8_t> pimagehi);

    FeedPicture now() const override;
    std::optional<FeedPicture> render(GreyFrame out) const override;

private:
    mutable std::mutex mutex_;
    std::vector<std::uint8_t> frame_;
    std::uint64_t posted_ = 0;  // frames posted: the picture's id
};

}  // namespace host::web
