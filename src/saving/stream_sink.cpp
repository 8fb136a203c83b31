/*
 * Encodes each frame and writes it to a stream within take(), holding one encoder that is replaced
 * when the picture's shape changes. The sink may own its descriptor: open(), the move constructor
 * and the destructor together see that an owned one is closed once. A failure is kept in failure_,
 * which finish() turns into its verdict.
 */
#include "saving/stream_sink.hpp"

#include <cstring>
#include <utility>

#include "machine/files/file_size_signal.hpp"
#include "machine/write_all.hpp"

namespace saving {

base::Result<StreamSink> StreamSink::open(format::PictureFormat format, int fd, std::string shown, bool owned)
{
    format::MadeEncoder encoder = format::make_encoder(format);
    if (!encoder) {
        // Ownership passes with the call: no sink exists yet whose destructor would close the
        // descriptor.
        if (owned) {
            ::close(fd);
        }
        return encoder.error();
    }
    return StreamSink(format, std::move(*encoder), fd, std::move(shown), owned);
}

// The source is left with -1 and no ownership, so its destructor does not close the descriptor
// this sink now uses.
StreamSink::StreamSink(StreamSink&& other) noexcept
    : format_(other.format_), encoder_(std::move(other.encoder_)), shape_(other.shape_),
      fd_(std::exchange(other.fd_, -1)), shown_(std::move(other.shown_)), owned_(std::exchange(other.owned_, false)),
      saved_(other.saved_), failure_(std::move(other.failure_))
{
}

StreamSink::~StreamSink()
{
    if (owned_ && fd_ >= 0) {
        ::close(fd_);
    }
}

bool StreamSink::take(long /*index*/, const frame::Frame& frame, const frame::NativePicture* native)
{
    const format::PictureShape shape = native != nullptr ? format::shape_of(*native) : format::kCardFrame;
    // encoder_ and shape_ change together, and only once the new encoder exists.
    if (shape != shape_) {
        format::MadeEncoder made = format::make_encoder(format_, shape);
        if (!made) {
            failure_ = {SinkFailure::Stage::encoding, shown_, {}, made.error()};
            return false;
        }
        encoder_ = std::move(*made);
        shape_ = shape;
    }
    base::Result<std::span<const std::uint8_t>> bytes = native != nullptr
                                                            ? format::encode_native(*encoder_, *native)
                                                            : format::encode_frame(*encoder_, frame.low(), frame.hi());
    if (!bytes) {
        failure_ = {SinkFailure::Stage::encoding, shown_, {}, bytes.error()};
        return false;
    }
    // Standard output may be a file at the file-size limit: a failure, not a stop.
    const machine::FileSizeSignalHeld held;
    if (const int error = machine::write_until_stop(fd_, *bytes); error != 0) {
        failure_ = {SinkFailure::Stage::writing, shown_, {}, {std::strerror(error), error}};
        return false;
    }
    // Reached only when write_until_stop returned 0, so an interrupted or failed picture is not
    // counted.
    ++saved_;
    return true;
}

}  // namespace saving
