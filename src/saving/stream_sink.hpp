// Frames written into a stream, each a whole file in the run's format, for another program
// to read: standard output (-o -), or a FIFO, the null device or standard output named as
// the one -o file. A reader that stops reading holds the write up only until a stop signal.
#pragma once

#include <memory>
#include <string>
#include <unistd.h>

#include "format/picture_format.hpp"
#include "saving/frame_sink.hpp"

namespace saving {

class StreamSink final : public FrameSink {
public:
    static constexpr const char* kStandardOutput = "standard output";

    // With its encoder for the card's frame made at once: one that cannot be made is said
    // before any frame is read. A source's own picture gets an encoder of its shape.
    // `shown` is how failures name the stream; `owned`: the sink closes `fd`.
    static base::Result<StreamSink> open(format::PictureFormat format, int fd = STDOUT_FILENO,
                                         std::string shown = kStandardOutput, bool owned = false);
    ~StreamSink() override;
    StreamSink(StreamSink&& other) noexcept;
    StreamSink& operator=(StreamSink&&) = delete;
    StreamSink(const StreamSink&) = delete;
    StreamSink& operator=(const StreamSink&) = delete;

    bool take(long index, const frame::Frame& frame, const frame::NativePicture* native) override;
    long saved() override { return saved_; }
    bool finish() override { return failure_.stage == SinkFailure::Stage::none; }
    const SinkFailure& failure() const override { return failure_; }

private:
    StreamSink(format::PictureFormat format, std::unique_ptr<format::FrameEncoder> encoder, int fd, std::string shown,
               bool owned)
        : format_(format), encoder_(std::move(encoder)), fd_(fd), shown_(std::move(shown)), owned_(owned)
    {
    }

    format::PictureFormat format_;
    std::unique_ptr<format::FrameEncoder> encoder_;
    format::PictureShape shape_ = format::kCardFrame;  // what encoder_ was made for
    int fd_;
    std::string shown_;
    bool owned_;
    long saved_ = 0;
    SinkFailure failure_;
};

}  // namespace saving
