/*
 * Reaches the terminal through the standard file descriptors and keeps no state between calls, so
 * each call stands alone.
 */
#include "host/terminal/tty.hpp"

#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "machine/write_all.hpp"

namespace host::terminal {

Tty::Size StandardTty::size()
{
    winsize ws{};
    // Input is asked second, so the size is still found when output is redirected; when both fail,
    // every field is 0.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 && ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) != 0) {
        return {};
    }
    return {ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
}

Tty::Read StandardTty::read(std::string& into, int timeout_ms)
{
    pollfd in{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&in, 1, timeout_ms);
    if (ready < 0) {
        return errno == EINTR ? Read::interrupted : Read::closed;
    }
    if (ready == 0) {
        return Read::timeout;
    }
    char buffer[4096];
    // A hang-up also makes poll return above 0, and shows here as 0 or an error. Bytes beyond 4096
    // wait for the next call.
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
        return Read::bytes;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        return Read::interrupted;
    }
    return Read::closed;
}

bool StandardTty::write(std::string_view bytes)
{
    return machine::write_all(STDOUT_FILENO, bytes) == 0;
}

}  // namespace host::terminal
