// A whole file's bytes gathered in memory, so that the file is written with one call: the
// byte-writer interface the encoders use (put, put_if), over a buffer that grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace machine {

class FileBytes {
public:
    explicit FileBytes(std::size_t capacity = 1) : data_(capacity == 0 ? 1 : capacity) {}
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    bool put(std::uint8_t byte)
    {
        if (size_ == data_.size()) [[unlikely]] {
            grow();
        }
        data_[size_++] = byte;
        return true;
    }
    // Keeps the byte only when `keep` is set, without a branch on it.
    bool put_if(bool keep, std::uint8_t byte)
    {
        if (size_ == data_.size()) [[unlikely]] {
            grow();
        }
        data_[size_] = byte;
        size_ += keep ? 1 : 0;
        return true;
    }

    void clear() { size_ = 0; }
    std::span<const std::uint8_t> bytes() const { return {data_.data(), size_}; }

private:
    void grow() { data_.resize(data_.size() * 2); }

    std::vector<std::uint8_t> data_;
    std::size_t size_ = 0;
};

}  // namespace machine
