#include "host/signals/stop_signals.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <unistd.h>
#include <vector>

namespace host {
namespace {

// Besides the machine's stop, the only state a signal handler touches; a lock-free
// atomic, since the handler may run on any of the program's threads.
std::atomic<int> notify_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_stop_signal(int signo)
{
    int saved = errno;
    machine::request_stop(signo);
    if (int fd = notify_fd.load(); fd >= 0) {
        const char byte = 1;
        ssize_t ignored = ::write(fd, &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

std::vector<int> list_stop_signals()
{
    std::vector<int> list{SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE,   SIGALRM, SIGTERM, SIGUSR1,
                          SIGUSR2, SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ};
#ifdef SIGSTKFLT
    list.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
    list.push_back(SIGPWR);
#endif
    for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) {
        list.push_back(signo);
    }
    return list;
}

}  // namespace

std::span<const int> stop_signals()
{
    static const std::vector<int> list = list_stop_signals();
    return list;
}

void install_stop_handlers()
{
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked key wait must wake up
    for (int signo : stop_signals()) {
        // A parent that ignores SIGPIPE for its children asks for EPIPE instead: a write to
        // a reader that went away then fails with its reason rather than ending the run.
        struct sigaction before {};
        if (signo == SIGPIPE && sigaction(signo, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(signo, &action, nullptr);
    }
}

void notify_stops_to(int fd)
{
    notify_fd = fd;
}

void reraise(int signo)
{
    std::signal(signo, SIG_DFL);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, signo);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signo);
    // The default action of every stop signal ends the process; should it not have, end
    // with the status a shell would show.
    // cppcheck-suppress unreachableCode
    std::_Exit(128 + signo);
}

}  // namespace host
