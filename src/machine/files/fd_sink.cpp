#include "machine/files/fd_sink.hpp"

#include <cerrno>
#include <unistd.h>

namespace machine {

// Repeats the call after a short write or an interruption until the whole block is out; on
// failure, bytes already written stay in the file.
bool FdSink::write(const std::uint8_t* data, std::size_t size, int& error)
{
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace machine
