#include "host/terminal/session/emergency_hand_back.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <ncurses.h>
#include <poll.h>
#include <system_error>
#include <term.h>
#include <unistd.h>

#include "host/signals/stop_signals.hpp"
#include "host/terminal/terminfo_string.hpp"
#include "machine/worker_thread.hpp"

namespace host::terminal {
namespace {

// After a stop signal the orderly way out has its time as long as the terminal takes
// output; once the terminal has taken none for kStuckOutputMs (Ctrl-S, or a terminal that
// reads nothing), or after kStopLimitMs in any case, the watchdog hands the terminal back
// itself, waiting at most kLastWriteMs for it: well under a second on a stuck terminal.
constexpr long kStuckOutputMs = 300;
constexpr long kStopLimitMs = 3000;
constexpr long kWatchEveryMs = 25;
constexpr int kLastWriteMs = 300;

// What a crash handler or the watchdog needs, prepared while it is still safe to prepare
// it: both must work without ncurses and without waiting for a terminal that reads nothing.
struct LastRestore {
    termios shell_mode{};
    std::atomic<int> armed{0};  // shared by the main thread, the watchdog and signal handlers
    int tty_fd = -1;            // our own non-blocking open of the terminal
    int null_fd = -1;           // what standard output becomes once the terminal is handed back
    char sequence[256] = {};
    std::atomic<std::size_t> length{0};  // published after the bytes it covers
};
LastRestore last_restore;

void append_to_sequence(std::string_view bytes)
{
    std::size_t length = last_restore.length.load();
    if (length + bytes.size() < sizeof last_restore.sequence) {
        std::memcpy(last_restore.sequence + length, bytes.data(), bytes.size());
        last_restore.length.store(length + bytes.size());
    }
}

void append_capability(const char* name)
{
    if (const char* cap = terminfo_string(name)) {
        append_to_sequence(cap);
    }
}

long elapsed_ms(const timespec& since)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1'000'000;
}

// Writes what it can within the time bound; async-signal-safe.
void write_bounded(int fd, const char* bytes, std::size_t length, int bound_ms)
{
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n > 0) {
            bytes += n;
            length -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        }
        long left = bound_ms - elapsed_ms(start);
        if (left <= 0) {
            return;
        }
        pollfd out{fd, POLLOUT, 0};
        ::poll(&out, 1, static_cast<int>(std::min<long>(left, 20)));
    }
}

// Starts output stopped by Ctrl-S again: clearing IXON does that, TCOON does not (it only
// undoes a TCOOFF); async-signal-safe.
void restart_output(int fd)
{
    termios mode{};
    if (tcgetattr(fd, &mode) != 0 || (mode.c_iflag & IXON) == 0) {
        return;
    }
    termios without = mode;
    without.c_iflag &= ~static_cast<tcflag_t>(IXON);
    tcsetattr(fd, TCSANOW, &without);
    tcsetattr(fd, TCSANOW, &mode);
}

// Hands the terminal back without ncurses, whatever the program is doing and whatever
// the terminal does with output; async-signal-safe. Output stopped by Ctrl-S is started
// again: the program is ending and the shell needs the terminal.
void hand_back_now()
{
    // Only one of the threads and handlers that may get here does the hand-back.
    if (last_restore.armed.exchange(0) == 0) {
        return;
    }
    // Output the program still has on its way would land after the hand-back: it goes
    // nowhere from now on, and what the terminal has not taken yet is dropped.
    if (last_restore.null_fd >= 0) {
        ::dup2(last_restore.null_fd, STDOUT_FILENO);
    }
    int fd = last_restore.tty_fd >= 0 ? last_restore.tty_fd : STDIN_FILENO;
    tcflush(fd, TCOFLUSH);
    restart_output(fd);
    if (last_restore.tty_fd >= 0) {
        write_bounded(last_restore.tty_fd, last_restore.sequence, last_restore.length, kLastWriteMs);
    }
    tcsetattr(fd, TCSANOW, &last_restore.shell_mode);
}

// exit() called behind the program's back, by a library on any thread (Xlib does when
// the X server goes away under a window): the terminal goes back to the shell first.
extern "C" void hand_back_at_exit()
{
    hand_back_now();
}

extern "C" void on_crash_signal(int signo)
{
    hand_back_now();
    std::signal(signo, SIG_DFL);
    std::raise(signo);
}

void install_crash_handlers()
{
    struct sigaction action {};
    action.sa_handler = on_crash_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int signo : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
        sigaction(signo, &action, nullptr);
    }
}

// Whether the terminal would take output now: not while its output is stopped, full, or
// held by a write that waits (the lock of a blocked write counts as busy).
bool terminal_takes_output()
{
    if (last_restore.tty_fd < 0) {
        return true;  // cannot tell: only the overall limit applies
    }
    pollfd out{last_restore.tty_fd, POLLOUT, 0};
    return ::poll(&out, 1, 0) == 1 && (out.revents & POLLOUT) != 0;
}

// Woken by the stop handler: leaves the orderly way out (which removes half-written files)
// to the main thread while it can make progress, and takes over when it cannot: a write to
// a terminal whose output is stopped blocks, and ncurses retries it for ever.
int stop_pipe[2] = {-1, -1};

[[noreturn]] void stop_watchdog()
{
    char byte = 0;
    while (::read(stop_pipe[0], &byte, 1) != 1) {
    }
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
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

void start_stop_watchdog()
{
    static bool started = false;
    if (started || ::pipe2(stop_pipe, O_CLOEXEC) != 0) {
        return;
    }
    ::fcntl(stop_pipe[1], F_SETFL, O_NONBLOCK);
    // Signals are for the main thread, where they interrupt a key wait.
    try {
        machine::start_worker(stop_watchdog).detach();
    } catch (const std::system_error&) {
        return;  // no watchdog: the orderly way out is all there is
    }
    started = true;
    notify_stops_to(stop_pipe[1]);
}

// A description of the terminal of our own, so that it can be non-blocking without
// changing the one the shell shares with us.
int open_own_terminal()
{
    const char* name = ttyname(STDOUT_FILENO);
    int fd = name != nullptr ? ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0) {
        fd = ::open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    return fd;
}

}  // namespace

void arm_emergency_hand_back(const termios& shell_mode)
{
    last_restore.shell_mode = shell_mode;
    last_restore.length = 0;
    for (const char* cap : {"rmcup", "cnorm", "sgr0", "rmkx"}) {
        append_capability(cap);
    }
    if (last_restore.tty_fd < 0) {
        last_restore.tty_fd = open_own_terminal();
    }
    if (last_restore.null_fd < 0) {
        last_restore.null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    last_restore.armed = 1;
    install_crash_handlers();
    start_stop_watchdog();
    static const bool at_exit = std::atexit(hand_back_at_exit) == 0;
    (void)at_exit;
}

void add_to_emergency_reset(std::string_view bytes)
{
    append_to_sequence(bytes);
}

void disarm_emergency_hand_back()
{
    last_restore.armed = 0;
}

void restart_held_output_on_stop()
{
    if (machine::stop_requested() != 0 && last_restore.tty_fd >= 0) {
        restart_output(last_restore.tty_fd);
    }
}

}  // namespace host::terminal
