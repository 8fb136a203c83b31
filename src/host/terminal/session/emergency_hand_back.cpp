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
#include <pthread.h>
#include <sys/syscall.h>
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
// Longer than any hand-back takes: a thread that waits for one never waits for ever.
constexpr long kHandBackWaitMs = 2000;

// Who hands the terminal back. Exactly one way does it, once: the orderly one (ncurses,
// on the main thread) when it can, or the emergency one, which takes over from an orderly
// one that is stuck. Whoever comes second does nothing to the terminal, and a way that
// ends the process waits until the hand-back under way has finished.
enum HandBack : int { nothing_to_do, armed, orderly_under_way, emergency_under_way, handed_back };

// What a crash handler or the watchdog needs, prepared while it is still safe to prepare
// it: both must work without ncurses and without waiting for a terminal that reads nothing.
struct LastRestore {
    termios shell_mode{};
    std::atomic<int> state{nothing_to_do};  // shared by the main thread, the watchdog and signal handlers
    std::atomic<pid_t> emergency_owner{0};  // the thread doing the emergency hand-back
    pthread_t main_thread{};
    int tty_fd = -1;   // our own non-blocking open of the terminal
    int null_fd = -1;  // what standard output becomes once the terminal is handed back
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

// Waits, bounded, until an emergency hand-back under way has finished; async-signal-safe.
void wait_until_handed_back()
{
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (last_restore.state.load() == emergency_under_way && elapsed_ms(start) < kHandBackWaitMs) {
        timespec step{0, 5'000'000};
        clock_nanosleep(CLOCK_MONOTONIC, 0, &step, nullptr);
    }
}

pid_t this_thread()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// Hands the terminal back without ncurses, whatever the program is doing and whatever
// the terminal does with output; async-signal-safe. Output stopped by Ctrl-S is started
// again: the program is ending and the shell needs the terminal. Returns once the
// terminal is handed back, by this thread or another.
void hand_back_now()
{
    // Only one of the threads and handlers that may get here does the hand-back; it takes
    // over from an orderly one, which cannot have finished if it is still under way.
    int state = last_restore.state.load();
    for (;;) {
        if (state == nothing_to_do || state == handed_back) {
            return;
        }
        if (state == emergency_under_way) {
            if (last_restore.emergency_owner.load() != this_thread()) {
                wait_until_handed_back();
            }
            return;  // or this very thread, interrupted in it by a crash
        }
        if (last_restore.state.compare_exchange_weak(state, emergency_under_way)) {
            break;
        }
    }
    last_restore.emergency_owner = this_thread();
    // Output the program still has on its way would land after the hand-back: it goes
    // nowhere from now on, and what the terminal has not taken yet is dropped. A write
    // the main thread has under way to the terminal is cut short, so that it writes the
    // rest to nowhere too.
    if (last_restore.null_fd >= 0) {
        ::dup2(last_restore.null_fd, STDOUT_FILENO);
    }
    if (int signo = machine::stop_requested();
        signo != 0 && pthread_equal(pthread_self(), last_restore.main_thread) == 0) {
        pthread_kill(last_restore.main_thread, signo);
    }
    int fd = last_restore.tty_fd >= 0 ? last_restore.tty_fd : STDIN_FILENO;
    tcflush(fd, TCOFLUSH);
    restart_output(fd);
    if (last_restore.tty_fd >= 0) {
        write_bounded(last_restore.tty_fd, last_restore.sequence, last_restore.length, kLastWriteMs);
    }
    tcsetattr(fd, TCSANOW, &last_restore.shell_mode);
    last_restore.state = handed_back;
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

// A terminal that hangs up sends SIGHUP only to its session's leader, and not to a program
// started by setsid or under a shell that ignores SIGHUP: without it the program would read
// end of input for ever. The hang-up ends the run as that signal does.
void wait_for_stop_or_hang_up()
{
    pollfd watched[3] = {{stop_pipe[0], POLLIN, 0}, {STDIN_FILENO, 0, 0}, {last_restore.tty_fd, 0, 0}};
    for (;;) {
        if (::poll(watched, 3, -1) < 0) {
            continue;
        }
        for (pollfd* terminal : {&watched[1], &watched[2]}) {
            if ((terminal->revents & POLLNVAL) != 0) {
                terminal->fd = -1;  // not open: nothing to watch there
            }
        }
        char byte = 0;
        if ((watched[0].revents & POLLIN) != 0 && ::read(stop_pipe[0], &byte, 1) == 1) {
            return;
        }
        if (((watched[1].revents | watched[2].revents) & (POLLHUP | POLLERR)) != 0) {
            ::kill(::getpid(), SIGHUP);  // the handler wakes this thread through the pipe
            while (::read(stop_pipe[0], &byte, 1) != 1) {
            }
            return;
        }
    }
}

[[noreturn]] void stop_watchdog()
{
    wait_for_stop_or_hang_up();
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
    // CAN first: it ends any sequence a write cut short left open, whose parameters the
    // terminal would otherwise read the reset as.
    append_to_sequence("\030");
    for (const char* cap : {"rmcup", "cnorm", "sgr0", "rmkx"}) {
        append_capability(cap);
    }
    if (last_restore.tty_fd < 0) {
        last_restore.tty_fd = open_own_terminal();
    }
    if (last_restore.null_fd < 0) {
        last_restore.null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    last_restore.main_thread = pthread_self();
    last_restore.state = armed;
    install_crash_handlers();
    start_stop_watchdog();
    static const bool at_exit = std::atexit(hand_back_at_exit) == 0;
    (void)at_exit;
}

void add_to_emergency_reset(std::string_view bytes)
{
    append_to_sequence(bytes);
}

void drop_from_emergency_reset(std::string_view bytes)
{
    std::size_t length = last_restore.length.load();
    if (length >= bytes.size() &&
        std::string_view(last_restore.sequence + length - bytes.size(), bytes.size()) == bytes) {
        last_restore.length.store(length - bytes.size());
    }
}

bool begin_orderly_hand_back()
{
    int expected = armed;
    if (last_restore.state.compare_exchange_strong(expected, orderly_under_way) || expected == orderly_under_way ||
        expected == nothing_to_do) {
        return true;
    }
    wait_until_handed_back();
    return false;
}

void hand_back_for_stop()
{
    hand_back_now();
}

void disarm_emergency_hand_back()
{
    int expected = orderly_under_way;
    if (!last_restore.state.compare_exchange_strong(expected, nothing_to_do)) {
        wait_until_handed_back();  // the emergency way took over: the process ends after it
    }
}

void restart_held_output_on_stop()
{
    if (machine::stop_requested() != 0 && last_restore.tty_fd >= 0) {
        restart_output(last_restore.tty_fd);
    }
}

}  // namespace host::terminal
