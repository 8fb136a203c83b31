// A stop the host asked for (a signal, as a rule): the machine's waiting points turn it
// into a Stopped exception that unwinds to main, so that the terminal is handed back and
// no half-written file stays behind.
#pragma once

#include <stdexcept>

namespace machine {

struct Stopped : std::runtime_error {
    explicit Stopped(int signo) : std::runtime_error("stopped by a signal"), signal(signo) {}
    int signal;
};

// The first signal received, or 0.
int stop_requested();
// Throws Stopped when a stop signal has arrived.
void check_stop();
// Records a stop, unless one is recorded already; safe in a signal handler. Tests use it
// to behave as if the signal had arrived.
void request_stop(int signo);
void clear_stop();

}  // namespace machine
