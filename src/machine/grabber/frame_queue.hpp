// The camera's frames kept in the order they came for a capture that takes every one,
// bounded in number and in memory: a frame that finds the queue full is dropped and counted.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <utility>
#include <vector>

#include "frame/frame.hpp"

namespace machine {

// A capture that wants each of a camera's frames, not only the newest: it has the camera's
// frames queued while it runs (no interval between its frames), and back to the newest
// once it ends.
class FrameQueueing {
public:
    virtual ~FrameQueueing() = default;
    // From now on every frame that comes is queued; the card's read-outs take them oldest first.
    virtual void start_queue() = 0;
    // The frames still queued are let go, and the card holds the newest frame again.
    virtual void stop_queue() = 0;
};

// Not thread-safe: its owner guards it. `Facts` is what rides with each picture.
template <class Facts> class FrameQueue {
public:
    // Frames a capture may fall behind the camera while a disk that stalled catches up:
    // 64 pictures of 128 KiB, an eighth of a second of a camera at 500 frames/s; fewer
    // when each comes with a large picture of the camera's own.
    static constexpr std::size_t kDefaultCapacity = 64;
    static constexpr std::size_t kDefaultBytes = std::size_t{64} << 20;

    explicit FrameQueue(std::size_t capacity = kDefaultCapacity, std::size_t bytes = kDefaultBytes)
        : capacity_(capacity), budget_(bytes)
    {
    }

    // Copies a picture in, `beside` bytes held with its facts counted with it; false, with
    // the frame counted dropped, when the queue is full.
    bool push(std::span<const std::uint8_t> picture, Facts facts, std::size_t beside = 0)
    {
        const std::size_t bytes = frame::kFrameBytes + beside;
        if (queued_.size() >= capacity_ || bytes_ + bytes > budget_) {
            ++dropped_;
            return false;
        }
        std::vector<std::uint8_t> picture_bytes;
        if (spare_.empty()) {
            picture_bytes.resize(frame::kFrameBytes);
        } else {
            picture_bytes = std::move(spare_.back());
            spare_.pop_back();
        }
        std::copy_n(picture.begin(), std::min(picture.size(), picture_bytes.size()), picture_bytes.begin());
        queued_.push_back({std::move(picture_bytes), std::move(facts), bytes});
        bytes_ += bytes;
        return true;
    }

    // The oldest frame, copied out and taken off the queue; false when there is none.
    bool pop(std::span<std::uint8_t> out, Facts& facts)
    {
        if (queued_.empty()) {
            return false;
        }
        Entry& oldest = queued_.front();
        std::copy_n(oldest.picture.begin(), std::min(out.size(), oldest.picture.size()), out.begin());
        facts = std::move(oldest.facts);
        bytes_ -= oldest.bytes;
        spare_.push_back(std::move(oldest.picture));  // kept for the next frame: no allocation at the camera's rate
        queued_.pop_front();
        return true;
    }

    bool empty() const { return queued_.empty(); }
    std::size_t size() const { return queued_.size(); }
    std::size_t capacity() const { return capacity_; }
    // Frames that found the queue full since it was last cleared.
    std::uint64_t dropped() const { return dropped_; }

    // Lets go of every frame and of the memory they took.
    void clear()
    {
        queued_.clear();
        spare_.clear();
        spare_.shrink_to_fit();
        bytes_ = 0;
        dropped_ = 0;
    }

private:
    struct Entry {
        std::vector<std::uint8_t> picture;
        Facts facts;
        std::size_t bytes;  // the picture's and what its facts hold
    };
    std::size_t capacity_;
    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::deque<Entry> queued_;
    std::vector<std::vector<std::uint8_t>> spare_;
    std::uint64_t dropped_ = 0;
};

}  // namespace machine
