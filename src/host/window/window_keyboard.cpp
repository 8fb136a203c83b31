#include "host/window/window_keyboard.hpp"

namespace host::window {
namespace {

// How long a wait for a window's key lasts before the terminal is looked at again: short
// enough that a key typed there is not felt to lag.
constexpr std::chrono::milliseconds kTerminalLook{10};

}  // namespace

int WindowKeyboard::read_key()
{
    // The terminal is asked without waiting, so that it keeps its screen up to date and its
    // keys come in their turn; the wait is on the window's keys.
    for (;;) {
        if (window_.waiting()) {
            return window_.take();
        }
        if (terminal_.key_waiting()) {
            return terminal_.read_key();
        }
        window_.wait(kTerminalLook);
    }
}

bool WindowKeyboard::key_waiting()
{
    return window_.waiting() || terminal_.key_waiting();
}

}  // namespace host::window
