#include "machine/write_all.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "machine/stop.hpp"

namespace machine {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Waits until `fd` takes bytes or a stop comes; 0 when it takes them, EINTR for a stop,
// or the errno of the wait. The stop is looked at with every signal held and the wait lets
// them in as it starts, in one call: a signal landing between the look and the wait still
// ends the wait.
int wait_for_room(int fd)
{
    sigset_t every{};
    sigset_t before{};
    sigfillset(&every);
    pthread_sigmask(SIG_BLOCK, &every, &before);
    int error = EINTR;
    if (stop_requested() == 0) {
        pollfd room{fd, POLLOUT, 0};
        error = ::ppoll(&room, 1, nullptr, &before) < 0 ? errno : 0;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return stop_requested() != 0 ? EINTR : error;
}

}  // namespace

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
    return write_all(fd, bytes_of(bytes));
}

int write_until_stop(int fd, std::span<const std::uint8_t> bytes)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return errno;
    }
    if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) {
        return write_all(fd, bytes);  // a disk never waits for a reader
    }
    // Once poll says a pipe has room, it takes PIPE_BUF bytes without waiting: a write of
    // more could wait again for the rest, past a stop that came just before it.
    const std::size_t step = S_ISFIFO(status.st_mode) ? PIPE_BUF : bytes.size();
    const std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        if (int error = wait_for_room(fd); error != 0) {
            if (error == EINTR && stop_requested() == 0) {
                continue;  // a signal that is no stop
            }
            return error;
        }
        ssize_t n = ::write(fd, data, std::min(left, step));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return errno;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

int write_until_stop(int fd, std::string_view bytes)
{
    return write_until_stop(fd, bytes_of(bytes));
}

}  // namespace machine
