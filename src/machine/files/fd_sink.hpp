// A byte sink writing to an open file descriptor.
#pragma once

#include "machine/files/byte_writer.hpp"

namespace machine {

class FdSink final : public ByteSink {
public:
    explicit FdSink(int fd) : fd_(fd) {}
    bool write(const std::uint8_t* data, std::size_t size, int& error) override;

private:
    int fd_;
};

}  // namespace machine
