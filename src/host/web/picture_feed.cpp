#include "host/web/picture_feed.hpp"

#include <algorithm>

namespace host::web {

OutputFeed::OutputFeed(const machine::VideoOutput& output) : output_(output) {}

FeedPicture OutputFeed::now() const
{
    // From the first look on, each frame frozen is kept for us, whatever the source does
    // next. Not before: keeping it costs every read-out a copy of the card's memory, which
    // a server nobody has looked at spares the card.
    if (!looked_.load(std::memory_order_relaxed)) {
        looked_.store(true, std::memory_order_relaxed);
        output_.watch();
    }
    const machine::VideoOutput::Picture picture = output_.now();
    Signal signal = Signal::live;
    if (picture.signal == machine::VideoOutput::Signal::frozen) {
        signal = Signal::frozen;
    } else if (picture.signal == machine::VideoOutput::Signal::none) {
        signal = Signal::none;
    }
    return {picture.frame << 2 | static_cast<std::uint64_t>(signal), signal};
}

std::optional<FeedPicture> OutputFeed::render(GreyFrame out) const
{
    const FeedPicture picture = now();
    machine::VideoOutput::Signal signal = machine::VideoOutput::Signal::live;
    if (picture.signal == Signal::frozen) {
        signal = machine::VideoOutput::Signal::frozen;
    } else if (picture.signal == Signal::none) {
        signal = machine::VideoOutput::Signal::none;
    }
    output_.render({signal, picture.id >> 2}, machine::CardPicture(out.data(), out.size()));
    return picture;
}

void FrameMailbox::post(std::span<const std::uint8_t> pimagelow, std::span<const std::uint8_t> pimagehi)
{
    std::lock_guard lock(mutex_);
    const auto hi_end = std::copy_n(pimagehi.begin(), std::min(pimagehi.size(), frame::kHalfBytes), frame_.begin());
    std::copy_n(pimagelow.begin(), std::min(pimagelow.size(), frame::kHalfBytes), hi_end);
    ++posted_;
}

FeedPicture FrameMailbox::now() const
{
    std::lock_guard lock(mutex_);
    return {posted_, posted_ == 0 ? Signal::waiting : Signal::live};
}

std::optional<FeedPicture> FrameMailbox::render(GreyFrame out) const
{
    std::lock_guard lock(mutex_);
    if (posted_ == 0) {
        return std::nullopt;
    }
    std::copy(frame_.begin(), frame_.end(), out.begin());
    return FeedPicture{posted_, Signal::live};
}

}  // namespace host::web
