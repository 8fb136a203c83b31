// Writes every byte to a file descriptor, through short writes and interrupted calls; and
// the same to a reader that may never read, until a stop signal says to give up.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace machine {

// 0 once every byte is written, or the errno of the write that failed.
int write_all(int fd, std::span<const std::uint8_t> bytes);
int write_all(int fd, std::string_view bytes);

// As write_all, for a descriptor with a reader at its other end (a pipe, a FIFO, a
// terminal, a socket): while it waits for room, a stop signal (machine/stop.hpp) ends the
// write at once with EINTR, whenever it comes, and the bytes written so far stay written.
// A file on a disk is written as write_all writes it.
int write_until_stop(int fd, std::span<const std::uint8_t> bytes);
int write_until_stop(int fd, std::string_view bytes);

}  // namespace machine
