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

void request_stop(int signo)
{
    received = signo;
}

void clear_stop()
{
    received = 0;
}

}  // namespace machine
