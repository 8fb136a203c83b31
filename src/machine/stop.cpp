#include "machine/stop.hpp"

#include <atomic>

namespace machine {
namespace {

// Written by a signal handler on any of the program's threads and read by the others:
// a lock-free atomic, which a handler may use.
std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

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

// The first stop is the one the program ends by: a second signal while the first is being
// acted on (a user who presses Ctrl-C again, a supervisor's SIGTERM after its SIGHUP) does
// not change the status the run reports.
void request_stop(int signo)
{
    int none = 0;
    received.compare_exchange_strong(none, signo);
}

void clear_stop()
{
    received = 0;
}

}  // namespace machine
