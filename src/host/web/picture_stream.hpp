// The live picture as JPEG for every watcher at once: one thread encodes the feed's newest
// picture, and only while a watcher waits for one newer than the last; each watcher takes
// the newest when it is ready for it. A slow watcher so gets fewer pictures and holds back
// no one, and nothing is encoded while nobody watches.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/web/jpeg_encoder.hpp"
#include "host/web/picture_feed.hpp"

namespace host::web {

class PictureStream {
public:
    // How often the feed is looked at while a watcher waits: well under a video frame.
    static constexpr std::chrono::milliseconds kPoll{5};
    // 50 pictures a second at the most: a faster source (instant timing, a headless run
    // at thousands a second) would only take processors from the card, to no eye's gain.
    static constexpr std::chrono::milliseconds kFastest{20};

    struct Part {
        std::uint64_t number = 0;  // 1 for the first picture encoded, then one more for each
        std::shared_ptr<const std::vector<std::uint8_t>> jpeg;
    };

    // The feed must outlive the stream.
    PictureStream(const PictureFeed& feed, JpegEncoder encoder);
    ~PictureStream();
    PictureStream(const PictureStream&) = delete;
    PictureStream& operator=(const PictureStream&) = delete;

    // The first picture after part `after` (0: any), waiting at most `wait` for it; on
    // time-out the newest there is, which may be `after` again or none at all. Nothing
    // once the stream is stopped.
    Part next(std::uint64_t after, std::chrono::milliseconds wait);
    // Wakes every watcher with nothing, for good.
    void stop();
    bool stopped() const;

    // Pictures encoded so far.
    std::uint64_t encoded() const;

private:
    void run();

    const PictureFeed& feed_;
    JpegEncoder encoder_;
    mutable std::mutex mutex_;
    std::condition_variable newer_;   // watchers: a new part, or the stop
    std::condition_variable waiter_;  // the encoder: a watcher waits, or the stop
    Part newest_;
    int waiting_for_newer_ = 0;      // watchers that have newest_ and wait for the next
    std::atomic<bool> stop_{false};  // set under mutex_, read without it too
    std::thread thread_;
};

}  // namespace host::web
