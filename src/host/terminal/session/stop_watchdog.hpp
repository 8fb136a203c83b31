// The stop watchdog: after a stop signal it leaves the way out to the main thread while
// that one makes progress, and hands the terminal back itself when it cannot (output held
// by Ctrl-S, or a terminal that reads nothing), then ends the process by the signal.
#pragma once

namespace host::terminal {

// Starts the watchdog once, on a detached thread of its own; without a thread there is
// only the orderly way out. `terminal_fd` is a non-blocking descriptor of the terminal
// (-1: none), `hand_back` the async-signal-safe hand-back it calls.
void start_stop_watchdog(int terminal_fd, void (*hand_back)());

}  // namespace host::terminal
