// Every signal whose default action ends the process ends the run in an orderly way: the
// handler only records the signal, and the machine's waiting points turn it into a
// Stopped exception that unwinds to main, so that the terminal is handed back and no
// half-written file stays behind; the process then ends by that same signal.
#pragma once

#include <span>
#include <stdexcept>

namespace machine {

struct Stopped : std::runtime_error {
    explicit Stopped(int signo) : std::runtime_error("stopped by a signal"), signal(signo) {}
    int signal;
};

// The asynchronous signals that end a process by default (faults excepted: a fault
// cannot be left for later).
std::span<const int> stop_signals();

void install_stop_handlers();
// The signal received so far, or 0.
int stop_requested();
// Throws Stopped when a stop signal has arrived.
void check_stop();
// For tests: behave as if the signal had arrived.
void request_stop(int signo);
void clear_stop();

// From now on the handler also writes one byte to `fd` (non-blocking) for every stop
// signal, for a watchdog that must act even when the program cannot reach a waiting
// point; -1 turns it off.
void notify_stops_to(int fd);

// Ends the process by the signal's default action, after the caller has cleaned up.
// Safe from any thread, with the signal blocked or not.
[[noreturn]] void reraise(int signo);

}  // namespace machine
