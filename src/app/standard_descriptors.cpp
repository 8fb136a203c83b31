#include "app/standard_descriptors.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace app {
namespace {

bool closed(int fd)
{
    return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF;
}

// The lowest free number is the closed one: no other thread opens anything this early.
void fill(int fd, int flags)
{
    const int opened = ::open("/dev/null", flags);
    if (opened >= 0 && opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
    }
}

}  // namespace

ClosedAtStart open_closed_standard_descriptors()
{
    ClosedAtStart was{closed(STDIN_FILENO), closed(STDOUT_FILENO), closed(STDERR_FILENO)};
    if (was.input) {
        fill(STDIN_FILENO, O_RDONLY);
    }
    if (was.output) {
        fill(STDOUT_FILENO, O_WRONLY);
    }
    if (was.error) {
        fill(STDERR_FILENO, O_WRONLY);
    }
    return was;
}

}  // namespace app
