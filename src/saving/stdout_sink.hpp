// Frames written to standard output (-o -), each a whole file in the run's format, for
// another program to read.
#pragma once

#include <memory>
#include <unistd.h>

#include "format/picture_format.hpp"
#include "saving/frame_sink.hpp"

namespace saving {

class StdoutSink final : public FrameSink {
public:
    // With its encoder for the card's frame made at once: one that cannot be made is said
    // before any frame is read. A source's own picture gets an encoder of its shape.
    static base::Result<StdoutSink> open(format::PictureFormat format, int fd = STDOUT_FILENO);

    bool take(long index, const frame::Frame& frame, const frame::NativePicture* native) override;
    long saved() override { return saved_; }
    bool finish() override { return failure_.stage == SinkFailure::Stage::none; }
    const SinkFailure& failure() const override { return failure_; }

    static constexpr const char* kShown = "standard output";

private:
    StdoutSink(format::PictureFormat format, std::unique_ptr<format::FrameEncoder> encoder, int fd)
        : format_(format), encoder_(std::move(encoder)), fd_(fd)
    {
    }

    format::PictureFormat format_;
    std::unique_ptr<format::FrameEncoder> encoder_;
    format::PictureShape shape_ = format::kCardFrame;  // what encoder_ was made for
    int fd_;
    long saved_ = 0;
    SinkFailure failure_;
};

}  // namespace saving
