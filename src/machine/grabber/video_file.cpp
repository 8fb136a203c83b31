#include "machine/grabber/video_file.hpp"

#include <algorithm>
#include <iterator>

#include "machine/worker_thread.hpp"

namespace machine {
namespace {

// A gap of more pictures than this is crossed by seeking, where the container can.
constexpr std::uint64_t kSkipAtMost = 25;
// A video that fails this many pictures in a row has stopped for good.
constexpr int kFailuresInARow = 8;

}  // namespace

VideoFile::VideoFile(std::unique_ptr<media::MediaDecoder> decoder, std::vector<std::vector<std::uint8_t>>&& first,
                     VideoTiming timing, const Clock& clock, std::vector<frame::NativeRef>&& first_natives)
    : decoder_(std::move(decoder)), first_frame_(timing.is_instant() ? 0 : timing.frame_at(clock.now())),
      natives_(!first_natives.empty()), last_shown_{0, std::vector<std::uint8_t>(frame::kFrameBytes), {}}
{
    std::transform(first.begin(), first.end(), std::back_inserter(queue_), [this](std::vector<std::uint8_t>& pixels) {
        return Picture{next_number_++, std::move(pixels), {}};
    });
    auto picture = queue_.begin();
    for (frame::NativeRef& native : first_natives) {
        layouts_.add(native->layout);
        (picture++)->native = std::move(native);
    }
    decoded_ = next_number_;
    in_pass_ = next_number_;
    pass_length_ = decoder_->pictures();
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

std::uint64_t VideoFile::pictures_decoded() const
{
    return decoded_.load();
}

void VideoFile::drop_older_than(std::uint64_t number)
{
    while (queue_.size() > 1 && queue_.front().number < number) {
        spare_.push_back(std::move(queue_.front().pixels));
        queue_.pop_front();
    }
    if (!queue_.empty() && queue_.front().number < number) {
        // The only picture left is stale but still the latest one: keep it to show.
        std::swap(last_shown_.pixels, queue_.front().pixels);
        last_shown_.native = std::move(queue_.front().native);
        spare_.push_back(std::move(queue_.front().pixels));
        queue_.pop_front();
    }
}

const VideoFile::Picture& VideoFile::picture_of(std::uint64_t frame, std::unique_lock<std::mutex>& lock)
{
    const std::uint64_t number = frame > first_frame_ ? frame - first_frame_ : 0;
    asked_ = std::max(asked_, number);
    changed_.notify_all();
    // Normally the picture is ready; otherwise the decoder is already working towards it.
    while (true) {
        drop_older_than(number);
        if ((!queue_.empty() && queue_.front().number >= number) || decoder_stopped_) {
            break;
        }
        changed_.wait(lock);
    }
    return queue_.empty() ? last_shown_ : queue_.front();
}

void VideoFile::render(std::uint64_t frame, CardPicture out)
{
    std::unique_lock lock(mutex_);
    const std::vector<std::uint8_t>& pixels = picture_of(frame, lock).pixels;
    std::copy(pixels.begin(), pixels.end(), out.begin());
}

base::Result<frame::NativeRef> VideoFile::render_with_native(std::uint64_t frame, CardPicture out)
{
    std::unique_lock lock(mutex_);
    const Picture& picture = picture_of(frame, lock);
    std::copy(picture.pixels.begin(), picture.pixels.end(), out.begin());
    if (natives_ && !picture.native) {
        return base::Failure{"the video's picture could not be kept at its own size"};
    }
    return picture.native;
}

frame::Layouts VideoFile::native_layouts() const
{
    return natives_ ? layouts_ : VideoSource::native_layouts();
}

bool VideoFile::decode_one(std::vector<std::uint8_t>& into, bool keep, frame::NativeRef* native)
{
    bool rewound = false;
    for (int failures = 0; failures < kFailuresInARow;) {
        std::shared_ptr<frame::NativePicture> own =
            native != nullptr ? std::make_shared<frame::NativePicture>() : nullptr;
        auto step = decoder_->next(keep ? std::span(into) : std::span<std::uint8_t>{}, own.get());
        if (!step) {
            ++failures;  // a damaged picture in the middle: go on with the next one
        } else if (*step == media::MediaDecoder::Step::picture) {
            if (native != nullptr) {
                *native = std::move(own);
            }
            ++in_pass_;
            ++decoded_;
            return true;
        } else {
            // Twice at the end with no picture between: nothing left to loop over.
            if (rewound || !decoder_->rewind()) {
                return false;
            }
            rewound = true;
            pass_length_ = in_pass_;
            in_pass_ = 0;
        }
    }
    return false;
}

bool VideoFile::catch_up(std::uint64_t number)
{
    std::uint64_t gap = number - next_number_;
    // A whole pass later comes the same picture: whole passes cost nothing.
    if (pass_length_ > 0 && gap >= pass_length_) {
        next_number_ += gap - gap % pass_length_;
        gap %= pass_length_;
        if (gap == 0) {
            return true;
        }
    }
    if (gap > kSkipAtMost && pass_length_ > 0) {
        const std::uint64_t index = (in_pass_ + gap) % pass_length_;
        if (decoder_->seek_to(index)) {
            in_pass_ = index;
            next_number_ += gap;
            return true;
        }
    }
    std::vector<std::uint8_t> none;
    if (!decode_one(none, false)) {
        return false;
    }
    ++next_number_;
    return true;
}

void VideoFile::decode_ahead()
{
    std::vector<std::uint8_t> buffer;
    while (true) {
        std::uint64_t wanted = 0;
        bool keep = false;
        {
            std::unique_lock lock(mutex_);
            // The picture asked for last and the one after it, then nothing until asked again.
            changed_.wait(lock, [this] { return stopping_ || next_number_ <= asked_ + 1; });
            if (stopping_) {
                return;
            }
            drop_older_than(asked_);
            wanted = asked_;
            keep = next_number_ >= wanted;
            if (keep && buffer.empty()) {
                if (spare_.empty()) {
                    buffer.resize(frame::kFrameBytes);
                } else {
                    buffer = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
        }
        frame::NativeRef native;
        const bool moved = keep ? decode_one(buffer, true, natives_ ? &native : nullptr) : catch_up(wanted);
        std::lock_guard lock(mutex_);
        if (!moved) {
            decoder_stopped_ = true;
            changed_.notify_all();
            return;
        }
        if (keep) {
            queue_.push_back({next_number_, std::move(buffer), std::move(native)});
            buffer.clear();
            ++next_number_;
            changed_.notify_all();
        }
    }
}

}  // namespace machine
