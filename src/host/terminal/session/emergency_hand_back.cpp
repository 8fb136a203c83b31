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
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "host/terminal/session/elapsed_ms.hpp"
#include "host/terminal/session/stop_watchdog.hpp"
#include "host/terminal/terminfo_string.hpp"
#include "machine/stop.hpp"

namespace host::terminal {
namespace {

// The reset's last write waits at most this long for a terminal that takes no output.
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

// Writes what it can within the time bound; async-signal-safe.
void write_bounded(int fd, const char* bytes, std::size_t length, int bound_ms)
{
    const timespec start = monotonic_now();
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
    const timespec start = monotonic_now();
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
    start_stop_watchdog(last_restore.tty_fd, hand_back_now);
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
