/*
 * Encodes each frame and writes it whole to a descriptor before take() returns, so nothing is left
 * for finish() to flush. One encoder is kept between frames and replaced when the picture's shape
 * changes.
 */
#include "saving/stdout_sink.hpp"

#include <cstring>

#include "machine/write_all.hpp"

namespace saving {

base::Result<StdoutSink> StdoutSink::open(format::PictureFormat format, int fd)
{
    format::MadeEncoder encoder = format::make_encoder(format);
    if (!encoder) {
        return encoder.error();
    }
    return StdoutSink(format, std::move(*encoder), fd);
}

bool StdoutSink::take(long /*index*/, const frame::Frame& frame, const frame::NativePicture* native)
{
    const format::PictureShape shape = native != nullptr ? format::shape_of(*native) : format::kCardFrame;
    // The new encoder is checked before encoder_ and shape_ change, so after a failure the two
    // still match.
    if (shape != shape_) {
        format::MadeEncoder made = format::make_encoder(format_, shape);
        if (!made) {
            failure_ = {SinkFailure::Stage::encoding, kShown, {}, made.error()};
            return false;
        }
        encoder_ = std::move(*made);
        shape_ = shape;
    }
    base::Result<std::span<const std::uint8_t>> bytes = native != nullptr
                                                            ? format::encode_native(*encoder_, *native)
                                                            : format::encode_frame(*encoder_, frame.low(), frame.hi());
    if (!bytes) {
        failure_ = {SinkFailure::Stage::encoding, kShown, {}, bytes.error()};
        return false;
    }
    if (const int error = machine::write_all(fd_, *bytes); error != 0) {
        failure_ = {SinkFailure::Stage::writing, kShown, {}, {std::strerror(error), error}};
        return false;
    }
    // Counted only after the whole picture was written; a failed write may already have sent part
    // of it.
    ++saved_;
    return true;
}

}  // namespace saving
