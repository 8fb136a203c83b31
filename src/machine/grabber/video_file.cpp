#include "machine/grabber/video_file.hpp"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>

#include "machine/worker_thread.hpp"

namespace machine {
namespace {

// A timed video's decoder looks at the clock at least this often while its queue is full.
constexpr std::chrono::milliseconds kTimedPoll{5};
// A video that fails this many pictures in a row has stopped for good.
constexpr int kFailuresInARow = 8;

}  // namespace

VideoFile::VideoFile(std::unique_ptr<format::MediaDecoder> decoder, std::vector<std::vector<std::uint8_t>> first,
                     VideoTiming timing, const Clock& clock)
    : decoder_(std::move(decoder)), timing_(timing), clock_(clock),
      first_frame_(timing.is_instant() ? 0 : timing.frame_at(clock.now())), last_shown_(kFrameBytes)
{
    std::transform(first.begin(), first.end(), std::back_inserter(queue_), [this](std::vector<std::uint8_t>& pixels) {
        return Picture{next_number_++, std::move(pixels)};
    });
    thread_ = start_worker([this] { decode_ahead(); });
}

VideoFile::~VideoFile()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

std::uint64_t VideoFile::oldest_wanted() const
{
    std::uint64_t now = 0;
    if (!timing_.is_instant()) {
        std::uint64_t frame = timing_.frame_at(clock_.now());
        now = frame > first_frame_ ? frame - first_frame_ : 0;
    }
    return std::max(now, asked_);
}

void VideoFile::drop_older_than(std::uint64_t number)
{
    while (queue_.size() > 1 && queue_.front().number < number) {
        spare_.push_back(std::move(queue_.front().pixels));
        queue_.pop_front();
    }
    if (!queue_.empty() && queue_.front().number < number) {
        // The only picture left is stale but still the latest one: keep it to show.
        std::swap(last_shown_, queue_.front().pixels);
        spare_.push_back(std::move(queue_.front().pixels));
        queue_.pop_front();
    }
}

void VideoFile::render(std::uint64_t frame, CardPicture out)
{
    const std::uint64_t number = frame > first_frame_ ? frame - first_frame_ : 0;
    std::unique_lock lock(mutex_);
    asked_ = std::max(asked_, number);
    changed_.notify_all();
    // Normally the picture is ready; otherwise the decoder is already working towards it.
    while (true) {
        drop_older_than(number);
        if ((!queue_.empty() && queue_.front().number >= number) || decoder_stopped_) {
            break;
        }
        waiting_ = true;
        changed_.wait(lock);
    }
    waiting_ = false;
    const std::vector<std::uint8_t>& pixels = queue_.empty() ? last_shown_ : queue_.front().pixels;
    std::copy(pixels.begin(), pixels.end(), out.begin());
}

bool VideoFile::decode_one(std::vector<std::uint8_t>& into, bool keep)
{
    std::string error;
    bool rewound = false;
    for (int failures = 0; failures < kFailuresInARow;) {
        format::MediaDecoder::Step step = decoder_->next(keep ? std::span(into) : std::span<std::uint8_t>{}, error);
        if (step == format::MediaDecoder::Step::picture) {
            return true;
        }
        if (step == format::MediaDecoder::Step::end) {
            // Twice at the end with no picture between: nothing left to loop over.
            if (rewound || !decoder_->rewind(error)) {
                return false;
            }
            rewound = true;
        } else {
            ++failures;  // a damaged picture in the middle: go on with the next one
        }
    }
    return false;
}

void VideoFile::decode_ahead()
{
    std::vector<std::uint8_t> buffer;
    while (true) {
        bool keep = true;
        {
            std::unique_lock lock(mutex_);
            while (true) {
                if (stopping_) {
                    return;
                }
                const std::uint64_t wanted = oldest_wanted();
                if (wanted > next_number_) {
                    // Fallen behind: decode without converting to catch up, unless a read-out
                    // is waiting for this very picture (a video slower to decode than its
                    // frame rate would otherwise never be caught up with).
                    keep = waiting_ && next_number_ >= asked_;
                    break;
                }
                drop_older_than(wanted);
                if (queue_.size() < kQueued) {
                    break;
                }
                if (timing_.is_instant()) {
                    changed_.wait(lock);
                } else {
                    changed_.wait_for(lock, kTimedPoll);
                }
            }
            if (keep && buffer.empty()) {
                if (spare_.empty()) {
                    buffer.resize(kFrameBytes);
                } else {
                    buffer = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
        }
        if (!decode_one(buffer, keep)) {
            std::lock_guard lock(mutex_);
            decoder_stopped_ = true;
            changed_.notify_all();
            return;
        }
        std::lock_guard lock(mutex_);
        if (keep) {
            queue_.push_back({next_number_, std::move(buffer)});
            buffer.clear();
            changed_.notify_all();
        }
        ++next_number_;
    }
}

}  // namespace machine
