#include "machine/files/stream_target.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "machine/stop.hpp"

namespace machine {
namespace {

// How often a FIFO is tried again while it has no reader: opening it without waiting is
// the only look that cannot wait for ever, and a reader's open waits for ours meanwhile.
constexpr long kReaderLookNs = 20'000'000;

// Linux's null device, character device 1:3, wherever its node is.
bool is_null_device(const struct stat& status)
{
    return S_ISCHR(status.st_mode) && ::major(status.st_rdev) == 1 && ::minor(status.st_rdev) == 3;
}

bool is_standard_output(const struct stat& status)
{
    struct stat out {};
    return ::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == status.st_dev && out.st_ino == status.st_ino;
}

const char* kind_name(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return "a folder";
    case S_IFCHR:
        return "a character device";
    case S_IFBLK:
        return "a block device";
    case S_IFSOCK:
        return "a socket";
    default:
        return "not a regular file";
    }
}

// Sleeps a little, or less when a stop comes; false for a stop. The look at the stop and
// the sleep are one step, as in write_until_stop.
bool pause_unless_stopped()
{
    sigset_t every{};
    sigset_t before{};
    sigfillset(&every);
    pthread_sigmask(SIG_BLOCK, &every, &before);
    if (stop_requested() == 0) {
        const timespec step{0, kReaderLookNs};
        ::ppoll(nullptr, 0, &step, &before);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return stop_requested() == 0;
}

}  // namespace

Target target_of(const struct stat& status)
{
    Target target{TargetKind::refused, "", status.st_dev, status.st_ino};
    // Standard output first: a regular file that is the process's output is written through
    // it, not replaced behind the shell's back.
    if (is_standard_output(status)) {
        target.kind = TargetKind::standard_output;
    } else if (S_ISREG(status.st_mode)) {
        target.kind = TargetKind::file;
    } else if (S_ISFIFO(status.st_mode)) {
        target.kind = TargetKind::fifo;
    } else if (is_null_device(status)) {
        target.kind = TargetKind::null_device;
    } else {
        target.what = kind_name(status.st_mode);
    }
    return target;
}

base::Result<Target> look_at_target(int dirfd, const std::string& name)
{
    struct stat status {};
    if (::fstatat(dirfd, name.c_str(), &status, 0) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            // A link to nothing is a name taken all the same: a new file would replace it.
            if (::fstatat(dirfd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
                return Target{TargetKind::file, "", status.st_dev, status.st_ino};
            }
            return Target{};
        }
        return base::Failure{std::strerror(error), error};
    }
    return target_of(status);
}

base::Result<int> open_stream(const std::string& path)
{
    for (;;) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            return fd;
        }
        const int error = errno;
        if (error != ENXIO && error != EINTR) {
            return base::Failure{std::strerror(error), error};
        }
        // ENXIO: a FIFO nobody reads yet.
        if (!pause_unless_stopped()) {
            return base::Failure{std::strerror(EINTR), EINTR};
        }
    }
}

}  // namespace machine
