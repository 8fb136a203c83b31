// A terminal that hangs up ends the run as SIGHUP does, also when the kernel sends the
// program no SIGHUP (started by setsid, or under a shell that ignores it).
#pragma once

namespace host::terminal {

// Sleeps until a stop signal writes its byte to `stop_fd`, or until standard input or
// `terminal_fd` (-1: none) hangs up, which raises SIGHUP and waits for its byte.
void wait_for_stop_or_hang_up(int stop_fd, int terminal_fd);

}  // namespace host::terminal
