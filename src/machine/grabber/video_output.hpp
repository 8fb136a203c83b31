// The simulated card's video output, as a control monitor on another thread sees it: the
// live signal, the frozen frame, or nothing from a dead card.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "machine/clock.hpp"
#include "machine/grabber/video_source.hpp"
#include "machine/grabber/video_timing.hpp"

namespace machine {

class VideoOutput {
public:
    enum class Signal : std::uint8_t { live, frozen, none };

    // What the output carries at one moment: the picture is the source's frame `frame`,
    // or black when there is no signal.
    struct Picture {
        Signal signal = Signal::live;
        std::uint64_t frame = 0;
        bool operator==(const Picture&) const = default;
    };

    VideoOutput(VideoSource& source, VideoTiming timing, const Clock& clock)
        : source_(source), timing_(timing), clock_(clock)
    {
    }

    // The card's side: one store per change of mode, nothing on a read-out's path. Frozen,
    // the card's own memory is copied too, but only once a monitor watches: a source need
    // not give the same picture twice (a video has moved on).
    void show_live() { state_.store(kLive, std::memory_order_release); }
    void show_frozen(std::uint64_t frame, std::span<const std::uint8_t> memory);
    void show_nothing() { state_.store(kNone, std::memory_order_release); }

    // The monitor's side, from any thread. Live, the frame follows the card's timing.
    void watch() const { watched_.store(true); }
    Picture now() const;
    void render(const Picture& picture, CardPicture out) const;

private:
    static constexpr std::uint64_t kLive = 0;
    static constexpr std::uint64_t kFrozen = 1;
    static constexpr std::uint64_t kNone = 2;

    VideoSource& source_;  // rendered from the monitor's thread too: see VideoSource::render
    VideoTiming timing_;
    const Clock& clock_;
    std::atomic<std::uint64_t> state_{kLive};  // frame << 2 | signal
    mutable std::atomic<bool> watched_{false};
    mutable std::mutex frozen_mutex_;
    std::vector<std::uint8_t> frozen_;  // the memory at the last freeze, once watched
};

}  // namespace machine
