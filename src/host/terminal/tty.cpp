#include "host/terminal/tty.hpp"

#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace host::terminal {

Tty::Size StandardTty::size()
{
    winsize ws{};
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
    while (!bytes.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace host::terminal
