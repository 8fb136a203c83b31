// A whole file's bytes gathered in memory, so that the file is written with one call: the
// byte-writer interface the encoders use (put, put_if), over a buffer that grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace machine {

class FileBytes {
public:
    explicit FileBytes(std::size_t capacity = 1)
        : data_(capacity == 0 ? 1 : capacity), next_(data_.data()), end_(next_ + data_.size())
    {
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    bool put(std::uint8_t byte)
    {
        if (next_ == end_) [[unlikely]] {
            grow();
        }
        *next_++ = static_cast<char8_t>(byte);
        return true;
    }
    // Keeps the byte only when `keep` is set, without a branch on it.
    bool put_if(bool keep, std::uint8_t byte)
    {
        if (next_ == end_) [[unlikely]] {
            grow();
        }
        *next_ = static_cast<char8_t>(byte);
        next_ += keep ? 1 : 0;
        return true;
    }

    // A block at once: what an encoder that builds the whole file itself hands over.
    bool write(const std::uint8_t* bytes, std::size_t count)
    {
        while (static_cast<std::size_t>(end_ - next_) < count) {
            grow();
        }
        std::memcpy(next_, bytes, count);
        next_ += count;
        return true;
    }

    void clear() { next_ = data_.data(); }
    std::span<const std::uint8_t> bytes() const
    {
        return {reinterpret_cast<const std::uint8_t*>(data_.data()), static_cast<std::size_t>(next_ - data_.data())};
    }

private:
    void grow()
    {
        auto used = static_cast<std::size_t>(next_ - data_.data());
        data_.resize(data_.size() * 2);
        next_ = data_.data() + used;
        end_ = data_.data() + data_.size();
    }

    // char8_t, unlike unsigned char, may not alias other objects: a byte stored here does
    // not force the encoder to reload its state and this buffer's pointers.
    std::vector<char8_t> data_;
    char8_t* next_;  // where the next byte goes
    char8_t* end_;
};

}  // namespace machine
