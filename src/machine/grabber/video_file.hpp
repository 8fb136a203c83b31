// A video file as the simulated card's live signal: one video frame per card frame,
// looping at the end. A thread decodes ahead into a small queue, so that a read-out only
// copies a picture that is ready.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "format/media_decoder.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/video_source.hpp"
#include "machine/grabber/video_timing.hpp"

namespace machine {

class VideoFile final : public VideoSource {
public:
    // `first` are the pictures the decoder has already given, in order. Timed, the video
    // runs with the clock whether or not anyone looks, like a camera; instant, every new
    // frame number asked for is the next picture.
    VideoFile(std::unique_ptr<format::MediaDecoder> decoder, std::vector<std::vector<std::uint8_t>> first,
              VideoTiming timing, const Clock& clock);
    ~VideoFile() override;
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    // Waits for the picture when the decoder has not reached it yet; from any thread.
    void render(std::uint64_t frame, CardPicture out) override;

private:
    struct Picture {
        std::uint64_t number = 0;  // counted from the first picture, across loops
        std::vector<std::uint8_t> pixels;
    };
    static constexpr std::size_t kQueued = 4;

    void decode_ahead();
    // The first picture still worth decoding; called with the lock held.
    std::uint64_t oldest_wanted() const;
    void drop_older_than(std::uint64_t number);
    bool decode_one(std::vector<std::uint8_t>& into, bool keep);

    std::unique_ptr<format::MediaDecoder> decoder_;
    const VideoTiming timing_;
    const Clock& clock_;
    const std::uint64_t first_frame_;  // the card frame that shows picture 0

    std::mutex mutex_;
    // Guarded by mutex_, shared by the decoder thread and the callers of render().
    std::condition_variable changed_;
    std::deque<Picture> queue_;
    std::vector<std::vector<std::uint8_t>> spare_;  // buffers to decode into again
    std::uint64_t asked_ = 0;                       // the latest picture asked for
    bool waiting_ = false;                          // a read-out waits for asked_
    std::vector<std::uint8_t> last_shown_;          // what to show if the decoder has stopped
    bool stopping_ = false;
    bool decoder_stopped_ = false;
    std::uint64_t next_number_ = 0;  // the decoder thread's alone
    std::thread thread_;
};

}  // namespace machine
