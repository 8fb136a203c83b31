// Every signal whose default action ends the process ends the run in an orderly way: the
// handler only records the signal as a machine stop, which the machine's waiting points
// act on; the process then ends by that same signal.
#pragma once

#include <span>

#include "machine/stop.hpp"

namespace host {

// The asynchronous signals that end a process by default (faults excepted: a fault
// cannot be left for later).
std::span<const int> stop_signals();

// SIGPIPE ignored when the program started stays ignored: writes then fail with EPIPE.
void install_stop_handlers();

// From now on the handler also writes one byte to `fd` (non-blocking) for every stop
// signal, for a watchdog that must act even when the program cannot reach a waiting
// point; -1 turns it off.
void notify_stops_to(int fd);

// Ends the process by the signal's default action, after the caller has cleaned up.
// Safe from any thread, with the signal blocked or not.
[[noreturn]] void reraise(int signo);

}  // namespace host
