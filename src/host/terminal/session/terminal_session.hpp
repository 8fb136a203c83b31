// Takes the user's terminal for the run and gives it back as it was on every way out:
// normal return, a stop signal (through unwinding, or by a watchdog when the program is
// stuck on a terminal that takes no output) or a crash signal (best effort).
#pragma once

#include <memory>
#include <string>

struct screen;  // ncurses' SCREEN

namespace host::terminal {

class TerminalSession {
public:
    // Whether standard input and output are a terminal of a known type.
    static bool usable(std::string& error);
    // Null with `error` set when there is no usable terminal.
    static std::unique_ptr<TerminalSession> open(std::string& error);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Hands the terminal back now; later calls do nothing.
    void restore();
    // Hands the terminal back for a stop signal, which is about to end the process: the
    // same one way as the watchdog's, whichever gets there first; returns once it is done.
    void hand_back_for_stop();

private:
    TerminalSession() = default;
    ::screen* screen_ = nullptr;
    bool restored_ = false;
};

// Makes sure wide characters can be shown: keeps the user's locale when it is UTF-8,
// otherwise switches the character type to C.UTF-8.
void ensure_utf8_locale();

}  // namespace host::terminal
