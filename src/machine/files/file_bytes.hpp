// A whole file's bytes gathered in memory, so that the file is written with one call: the
// byte-writer interface the encoders use (put, put_if), over a buffer that grows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace machine {

class FileBytes {
public:
    explicit FileBytes(std::size_t capacity = 1)
        : capacity_(capacity == 0 ? 1 : capacity), data_(new std::uint8_t[capacity_])
    {
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    bool put(std::uint8_t byte)
    {
        if (size_ == capacity_) [[unlikely]] {
            grow();
        }
        data_[size_++] = byte;
        return true;
    }
    // Keeps the byte only when `keep` is set, without a branch on it.
    bool put_if(bool keep, std::uint8_t byte)
    {
        if (size_ == capacity_) [[unlikely]] {
            grow();
        }
        data_[size_] = byte;
        size_ += keep ? 1 : 0;
        return true;
    }

    void clear() { size_ = 0; }
    std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }

private:
    void grow()
    {
        std::unique_ptr<std::uint8_t[]> bigger(new std::uint8_t[capacity_ * 2]);
        std::copy(data_.get(), data_.get() + size_, bigger.get());
        data_ = std::move(bigger);
        capacity_ *= 2;
    }

    std::size_t capacity_;
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
};

}  // namespace machine
