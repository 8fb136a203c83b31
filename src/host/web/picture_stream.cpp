#include "host/web/picture_stream.hpp"

#include <optional>

#include "machine/worker_thread.hpp"

namespace host::web {

PictureStream::PictureStream(const PictureFeed& feed, JpegEncoder encoder) : feed_(feed), encoder_(std::move(encoder))
{
    thread_ = machine::start_worker(&PictureStream::run, this);
}

PictureStream::~PictureStream()
{
    stop();
    thread_.join();
}

void PictureStream::stop()
{
    {
        std::lock_guard lock(mutex_);  // so that no waiter misses it between its look and its wait
        stop_ = true;
    }
    newer_.notify_all();
    waiter_.notify_all();
}

bool PictureStream::stopped() const
{
    return stop_.load();
}

std::uint64_t PictureStream::encoded() const
{
    std::lock_guard lock(mutex_);
    return newest_.number;
}

PictureStream::Part PictureStream::next(std::uint64_t after, std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    if (stop_) {
        return {};
    }
    if (newest_.number > after) {
        return newest_;
    }
    ++waiting_for_newer_;
    waiter_.notify_one();
    const std::uint64_t had = newest_.number;
    newer_.wait_for(lock, wait, [&] { return stop_ || newest_.number > after; });
    // A new picture counts every watcher that waited as served; one that is still waiting
    // (its time ran out) stops waiting.
    // cppcheck-suppress knownConditionTrueFalse ; the encoder changes it while this waits
    if (newest_.number == had) {
        --waiting_for_newer_;
    }
    return stop_ ? Part{} : newest_;
}

void PictureStream::run()
{
    std::vector<std::uint8_t> grey(frame::kFrameBytes);
    std::optional<std::uint64_t> last_id;  // the feed's picture that newest_ holds
    std::chrono::steady_clock::time_point next_at{};
    std::unique_lock lock(mutex_);
    while (!stop_) {
        // Asleep until a watcher waits for a picture it does not have.
        waiter_.wait(lock, [&] { return stop_ || waiting_for_newer_ > 0; });
        if (waiter_.wait_until(lock, next_at, [&] { return stop_.load(); })) {
            break;
        }
        const FeedPicture seen = feed_.now();
        if (last_id && seen.id == *last_id) {
            waiter_.wait_for(lock, kPoll, [&] { return stop_.load(); });
            continue;
        }
        // The card's thread may change the picture meanwhile: it never waits on this one.
        lock.unlock();
        std::optional<FeedPicture> shown = feed_.render(GreyFrame(grey.data(), grey.size()));
        std::optional<std::vector<std::uint8_t>> jpeg;
        if (shown) {
            if (auto bytes = encoder_.encode(grey, frame::kFrameWidth, frame::kFrameHeight)) {
                jpeg = std::move(*bytes);
            }
        }
        lock.lock();
        if (!shown || !jpeg) {
            // Nothing to show yet (a capture before its first frame), or an encoder that
            // failed: the watchers keep what they have, and the feed is looked at again.
            waiter_.wait_for(lock, kPoll, [&] { return stop_.load(); });
            continue;
        }
        last_id = shown->id;
        next_at = std::chrono::steady_clock::now() + kFastest;
        newest_ = {newest_.number + 1, std::make_shared<const std::vector<std::uint8_t>>(std::move(*jpeg))};
        waiting_for_newer_ = 0;  // each of them now has a newer one than it had
        // Woken after the lock is let go, the watchers do not wake only to wait for it.
        lock.unlock();
        newer_.notify_all();
        lock.lock();
    }
}

}  // namespace host::web
