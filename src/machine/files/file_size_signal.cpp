/*
 * Blocks SIGXFSZ between constructor and destructor, which must run on the same thread because the
 * mask belongs to the thread.
 */
#include "machine/files/file_size_signal.hpp"

#include <pthread.h>

namespace machine {
namespace {

sigset_t only_file_size()
{
    sigset_t set{};
    sigemptyset(&set);
    sigaddset(&set, SIGXFSZ);
    return set;
}

}  // namespace

FileSizeSignalHeld::FileSizeSignalHeld()
{
    const sigset_t set = only_file_size();
    pthread_sigmask(SIG_BLOCK, &set, &before_);
}

FileSizeSignalHeld::~FileSizeSignalHeld()
{
    // Pending signals are taken before unblocking, which would deliver them; if the caller had
    // already blocked SIGXFSZ, they stay pending.
    if (sigismember(&before_, SIGXFSZ) == 0) {
        const sigset_t set = only_file_size();
        const timespec now{0, 0};
        while (sigtimedwait(&set, nullptr, &now) == SIGXFSZ) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace machine
