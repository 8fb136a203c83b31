#include "machine/stop_signal.hpp"

#include <csignal>
#include <cstdlib>

namespace machine {
namespace {

// The one piece of state a signal handler may touch.
volatile std::sig_atomic_t received = 0;

extern "C" void on_stop_signal(int signo)
{
    received = signo;
}

}  // namespace

void install_stop_handlers()
{
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked key wait must wake up
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signo, &action, nullptr);
    }
}

int stop_requested()
{
    return received;
}

void check_stop()
{
    if (received != 0) {
        throw Stopped(received);
    }
}

void request_stop(int signo)
{
    received = signo;
}

void clear_stop()
{
    received = 0;
}

void reraise(int signo)
{
    std::signal(signo, SIG_DFL);
    std::raise(signo);
    // raise returns when the signal is blocked; end with the status a shell would show.
    // cppcheck-suppress unreachableCode
    std::_Exit(128 + signo);
}

}  // namespace machine
