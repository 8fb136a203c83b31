#include "host/terminal/session/terminal_session.hpp"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <ncurses.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include "host/terminal/session/emergency_hand_back.hpp"
#include "host/terminal/session/terminal_type_check.hpp"
#include "text/format.hpp"
#include "text/translate.hpp"

namespace host::terminal {

void ensure_utf8_locale()
{
    // The character type only: numbers keep the C locale's form on the screens too.
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

bool TerminalSession::usable(std::string& error)
{
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        error = text::tr("standard input and output must be a terminal");
        return false;
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        error = text::tr("TERM is not set");
        return false;
    }
    // Looked up on its own first, so that nothing is sent to a terminal we cannot drive.
    int status = 0;
    if (setupterm(term, STDOUT_FILENO, &status) != OK) {
        error = text::format(text::tr("terminal type '%s' is not usable"), {term});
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
        error = text::format(text::tr("terminal type '%s' is not usable"), {term});
        return nullptr;
    }
    cbreak();
    noecho();
    nonl();
    // The keypad is left off: keys arrive as the terminal sends them, for the Terminal's
    // own decoder, which knows the PC's keys and swallows what it does not know.
    // Ctrl-Z is the end-of-file key of line input, so it must reach us instead of suspending.
    termios prog_mode{};
    tcgetattr(STDIN_FILENO, &prog_mode);
    prog_mode.c_cc[VSUSP] = _POSIX_VDISABLE;
    // Ctrl-S and Ctrl-Q are keys like any other here: with the tty's flow control on, Ctrl-S
    // would hold every message until Ctrl-Q. The shell's mode, restored on the way out, keeps it.
    prog_mode.c_iflag &= ~static_cast<tcflag_t>(IXON);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &prog_mode);
    def_prog_mode();

    arm_emergency_hand_back(shell_mode);
    return session;
}

void TerminalSession::restore()
{
    if (restored_) {
        return;
    }
    restored_ = true;
    if (!begin_orderly_hand_back()) {
        return;
    }
    restart_held_output_on_stop();
    endwin();
    delscreen(screen_);
    std::fflush(stdout);
    disarm_emergency_hand_back();
}

void TerminalSession::hand_back_for_stop()
{
    restored_ = true;
    host::terminal::hand_back_for_stop();
}

TerminalSession::~TerminalSession()
{
    restore();
}

}  // namespace host::terminal
