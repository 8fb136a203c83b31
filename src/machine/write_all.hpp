// Writes every byte to a file descriptor, through short writes and interrupted calls.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace machine {

// 0 once every byte is written, or the errno of the write that failed.
int write_all(int fd, std::span<const std::uint8_t> bytes);
int write_all(int fd, std::string_view bytes);

}  // namespace machine
