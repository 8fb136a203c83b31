/*
 * Loops over write until nothing is left; the text overload passes its bytes to the other one.
 */
#include "machine/write_all.hpp"

#include <cerrno>
#include <unistd.h>

namespace machine {

int write_all(int fd, std::span<const std::uint8_t> bytes)
{
    const std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            // An interrupted call wrote nothing, so the same bytes are tried again.
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // A short write leaves the rest for the next turn.
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

int write_all(int fd, std::string_view bytes)
{
    return write_all(fd, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace machine
