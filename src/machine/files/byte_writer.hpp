// A buffered writer of single bytes over a sink (a file, or a test stream). A failed
// flush is sticky: every later put fails and writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace machine {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all of it or fails; errno-style code in `error` on failure.
    virtual bool write(const std::uint8_t* data, std::size_t size, int& error) = 0;
};

class ByteWriter {
public:
    static constexpr std::size_t kDefaultCapacity = std::size_t{64} * 1024;

    explicit ByteWriter(ByteSink& sink, std::size_t capacity = kDefaultCapacity)
        : sink_(sink), buffer_(capacity == 0 ? 1 : capacity), next_(buffer_.data()), end_(next_ + buffer_.size())
    {
    }
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    // True when the byte was taken; false once the stream has failed.
    bool put(std::uint8_t byte)
    {
        if (next_ == end_) [[unlikely]] {
            return flush_then_put(true, byte);
        }
        *next_++ = static_cast<char8_t>(byte);
        return true;
    }

    // Writes the byte only when `keep` is set, without a branch on it: the run-length
    // encoder's choice between a bare byte and a counted one is data-dependent, and on a
    // noisy picture a branch there is mispredicted a quarter of the time.
    bool put_if(bool keep, std::uint8_t byte)
    {
        if (next_ == end_) [[unlikely]] {
            return flush_then_put(keep, byte);
        }
        *next_ = static_cast<char8_t>(byte);
        next_ += keep ? 1 : 0;
        return true;
    }

    // Hands what is buffered to the sink.
    bool flush();
    bool failed() const { return error_ != 0; }
    int error() const { return error_; }

private:
    // Out of line, so that the per-byte path stays small enough to inline everywhere.
    bool flush_then_put(bool keep, std::uint8_t byte);

    ByteSink& sink_;
    // char8_t, unlike unsigned char, may not alias other objects: a byte stored here does
    // not force the encoder to reload its state and this writer's pointers.
    std::vector<char8_t> buffer_;
    char8_t* next_;  // where the next byte goes
    char8_t* end_;   // equal to next_ once the stream has failed
    int error_ = 0;
};

}  // namespace machine
