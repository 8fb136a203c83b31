// Ctrl-C, SIGTERM and SIGHUP end the run in an orderly way: the handler only records the
// signal, and the machine's waiting points turn it into a Stopped exception that unwinds
// to main, so that the terminal is handed back and no half-written file stays behind.
#pragma once

#include <stdexcept>

namespace machine {

struct Stopped : std::runtime_error {
    explicit Stopped(int signo) : std::runtime_error("stopped by a signal"), signal(signo) {}
    int signal;
};

void install_stop_handlers();
// The signal received so far, or 0.
int stop_requested();
// Throws Stopped when a stop signal has arrived.
void check_stop();
// For tests: behave as if the signal had arrived.
void request_stop(int signo);
void clear_stop();

// Ends the process by the signal's default action, after the caller has cleaned up.
[[noreturn]] void reraise(int signo);

}  // namespace machine
