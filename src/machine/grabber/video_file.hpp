// A video file as the simulated card's live signal: one video frame per card frame,
// looping at the end. A thread decodes only the pictures asked for (a read-out, or a
// monitor that watches) and the one after the latest of them, so that the next read-out
// usually finds its picture ready; frames nobody looks at are never decoded.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "machine/clock.hpp"
#include "machine/grabber/video_source.hpp"
#include "machine/grabber/video_timing.hpp"
#include "media/media_decoder.hpp"

namespace machine {

class VideoFile final : public VideoSource {
public:
    // `first` are the pictures the decoder has already given, in order, from the first of
    // the file. Timed, the picture of a frame is the one the clock says, as if the video ran
    // whether or not anyone looks, like a camera; instant, every new frame number asked
    // for is the next picture. `first_natives`, the same pictures at their own size, when
    // the decoder keeps those (then every picture decoded is kept at its own size too).
    VideoFile(std::unique_ptr<media::MediaDecoder> decoder, std::vector<std::vector<std::uint8_t>>&& first,
              VideoTiming timing, const Clock& clock, std::vector<frame::NativeRef>&& first_natives = {});
    ~VideoFile() override;
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    // Waits for the picture when the decoder has not reached it yet; from any thread.
    void render(std::uint64_t frame, CardPicture out) override;
    base::Result<frame::NativeRef> render_with_native(std::uint64_t frame, CardPicture out) override;
    frame::Layouts native_layouts() const override;
    // Pictures the decoder has given so far, converted or passed over.
    std::uint64_t pictures_decoded() const;

private:
    struct Picture {
        std::uint64_t number = 0;  // counted from the first picture, across loops
        std::vector<std::uint8_t> pixels;
        frame::NativeRef native;  // when the source keeps its own pictures
    };
    void decode_ahead();
    // The picture of `frame`, once the decoder has it; under the lock.
    const Picture& picture_of(std::uint64_t frame, std::unique_lock<std::mutex>& lock);
    void drop_older_than(std::uint64_t number);
    // Moves the decoder on towards picture `number`, without converting; false once the
    // decoder has stopped for good.
    bool catch_up(std::uint64_t number);
    bool decode_one(std::vector<std::uint8_t>& into, bool keep, frame::NativeRef* native = nullptr);

    std::unique_ptr<media::MediaDecoder> decoder_;
    const std::uint64_t first_frame_;  // the card frame that shows picture 0
    const bool natives_;               // every picture is kept at its own size too
    frame::Layouts layouts_;

    std::mutex mutex_;
    // Guarded by mutex_, shared by the decoder thread and the callers of render().
    std::condition_variable changed_;
    std::deque<Picture> queue_;
    std::vector<std::vector<std::uint8_t>> spare_;  // buffers to decode into again
    std::uint64_t asked_ = 0;                       // the latest picture asked for
    Picture last_shown_;                            // what to show if the decoder has stopped
    std::atomic<std::uint64_t> decoded_{0};         // pictures the decoder gave
    std::uint64_t next_number_ = 0;                 // decoder thread only, as the two below
    std::uint64_t in_pass_ = 0;                     // next_number_'s place in its pass
    std::uint64_t pass_length_ = 0;                 // pictures in a pass, 0 while unknown
    bool stopping_ = false;
    bool decoder_stopped_ = false;
    std::thread thread_;
};

}  // namespace machine
