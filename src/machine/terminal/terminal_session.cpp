#include "machine/terminal/terminal_session.hpp"

#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <langinfo.h>
#include <ncurses.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include "machine/terminal/terminal_type_check.hpp"

namespace machine::terminal {
namespace {

// What a crash handler needs, prepared while it is still safe to prepare it.
struct CrashRestore {
    termios shell_mode{};
    bool armed = false;
    char sequence[256] = {};
    std::size_t length = 0;
};
CrashRestore crash_restore;  // read only by the crash handler

void append_capability(const char* name)
{
    char* cap = tigetstr(const_cast<char*>(name));
    // tigetstr answers (char*)-1 for a name that is no string capability.
    if (cap == nullptr || reinterpret_cast<std::intptr_t>(cap) == -1) {
        return;
    }
    std::size_t n = std::strlen(cap);
    if (crash_restore.length + n < sizeof crash_restore.sequence) {
        std::memcpy(crash_restore.sequence + crash_restore.length, cap, n);
        crash_restore.length += n;
    }
}

extern "C" void on_crash_signal(int signo)
{
    if (crash_restore.armed) {
        // write and tcsetattr are async-signal-safe; ncurses is not.
        ssize_t ignored = write(STDOUT_FILENO, crash_restore.sequence, crash_restore.length);
        (void)ignored;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &crash_restore.shell_mode);
    }
    std::signal(signo, SIG_DFL);
    std::raise(signo);
}

void install_crash_handlers()
{
    struct sigaction action {};
    action.sa_handler = on_crash_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int signo : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
        sigaction(signo, &action, nullptr);
    }
}

}  // namespace

void ensure_utf8_locale()
{
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

bool TerminalSession::usable(std::string& error)
{
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        error = "standard input and output must be a terminal";
        return false;
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        error = "TERM is not set";
        return false;
    }
    // Looked up on its own first, so that nothing is sent to a terminal we cannot drive.
    int status = 0;
    if (setupterm(term, STDOUT_FILENO, &status) != OK) {
        error = std::string("terminal type '") + term + "' is not usable";
        return false;
    }
    bool drivable = terminal_type_drivable(term, error);
    del_curterm(cur_term);
    return drivable;
}

std::unique_ptr<TerminalSession> TerminalSession::open(std::string& error)
{
    if (!usable(error)) {
        return nullptr;
    }
    const char* term = std::getenv("TERM");
    termios shell_mode{};
    tcgetattr(STDIN_FILENO, &shell_mode);

    std::unique_ptr<TerminalSession> session(new TerminalSession);
    session->screen_ = newterm(nullptr, stdout, stdin);
    if (session->screen_ == nullptr) {
        error = std::string("terminal type '") + term + "' is not usable";
        return nullptr;
    }
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay(25);
    // Ctrl-Z is the end-of-file key of line input, so it must reach us instead of suspending.
    termios prog_mode{};
    tcgetattr(STDIN_FILENO, &prog_mode);
    prog_mode.c_cc[VSUSP] = _POSIX_VDISABLE;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &prog_mode);
    def_prog_mode();

    crash_restore.shell_mode = shell_mode;
    for (const char* cap : {"rmcup", "cnorm", "sgr0", "rmkx"}) {
        append_capability(cap);
    }
    crash_restore.armed = true;
    install_crash_handlers();
    return session;
}

void TerminalSession::restore()
{
    if (restored_) {
        return;
    }
    restored_ = true;
    crash_restore.armed = false;
    endwin();
    delscreen(screen_);
    std::fflush(stdout);
}

TerminalSession::~TerminalSession()
{
    restore();
}

}  // namespace machine::terminal
