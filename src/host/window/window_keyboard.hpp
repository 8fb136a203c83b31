// The program's keyboard when the preview has a window: the terminal's keys and the keys
// typed into the window, whichever come first.
#pragma once

#include "host/window/window_keys.hpp"
#include "machine/keyboard.hpp"

namespace host::window {

class WindowKeyboard final : public machine::Keyboard {
public:
    WindowKeyboard(machine::Keyboard& terminal, WindowKeys& window) : terminal_(terminal), window_(window) {}

    int read_key() override;
    bool key_waiting() override;

private:
    machine::Keyboard& terminal_;
    WindowKeys& window_;
};

}  // namespace host::window
