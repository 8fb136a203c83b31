#include "host/terminal/session/stop_watchdog.hpp"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <system_error>
#include <unistd.h>

#include "host/signals/stop_signals.hpp"
#include "host/terminal/session/elapsed_ms.hpp"
#include "host/terminal/session/hang_up_watch.hpp"
#include "machine/worker_thread.hpp"

namespace host::terminal {
namespace {

// After a stop signal the orderly way out has its time as long as the terminal takes
// output; once the terminal has taken none for kStuckOutputMs (Ctrl-S, or a terminal that
// reads nothing), or after kStopLimitMs in any case, the watchdog hands the terminal back
// itself, and that hand-back's writes are bounded too: well under a second on a stuck
// terminal.
constexpr long kStuckOutputMs = 300;
constexpr long kStopLimitMs = 3000;
constexpr long kWatchEveryMs = 25;

// Set before the thread starts, read only by it.
int terminal = -1;
void (*hand_back_now)() = nullptr;
// Woken by the stop handler: leaves the orderly way out (which removes half-written files)
// to the main thread while it can make progress, and takes over when it cannot: a write to
// a terminal whose output is stopped blocks, and ncurses retries it for ever.
int stop_pipe[2] = {-1, -1};

// Whether the terminal would take output now: not while its output is stopped, full, or
// held by a write that waits (the lock of a blocked write counts as busy).
bool terminal_takes_output()
{
    if (terminal < 0) {
        return true;  // cannot tell: only the overall limit applies
    }
    pollfd out{terminal, POLLOUT, 0};
    return ::poll(&out, 1, 0) == 1 && (out.revents & POLLOUT) != 0;
}

[[noreturn]] void stop_watchdog()
{
    wait_for_stop_or_hang_up(stop_pipe[0], terminal);
    const timespec start = monotonic_now();
    long last_output = 0;
    for (;;) {
        timespec step{0, kWatchEveryMs * 1'000'000};
        while (clock_nanosleep(CLOCK_MONOTONIC, 0, &step, &step) == EINTR) {
        }
        long now = elapsed_ms(start);
        if (terminal_takes_output()) {
            last_output = now;
        }
        if (now - last_output >= kStuckOutputMs || now >= kStopLimitMs) {
            break;
        }
    }
    int signo = machine::stop_requested();
    hand_back_now();
    reraise(signo != 0 ? signo : SIGTERM);
}

}  // namespace

void start_stop_watchdog(int terminal_fd, void (*hand_back)())
{
    static bool started = false;
    if (started || ::pipe2(stop_pipe, O_CLOEXEC) != 0) {
        return;
    }
    ::fcntl(stop_pipe[1], F_SETFL, O_NONBLOCK);
    terminal = terminal_fd;
    hand_back_now = hand_back;
    // Signals are for the main thread, where they interrupt a key wait.
    try {
        machine::start_worker(stop_watchdog).detach();
    } catch (const std::system_error&) {
        return;  // no watchdog: the orderly way out is all there is
    }
    started = true;
    notify_stops_to(stop_pipe[1]);
}

}  // namespace host::terminal
