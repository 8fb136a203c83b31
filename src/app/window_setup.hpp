// Opens the windows the command line asks for (the control monitor, the preview window)
// before the terminal is taken, and lends the preview window to the terminal.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/machine_setup.hpp"
#include "app/options.hpp"
#include "host/terminal/pictures/picture_presenter.hpp"
#include "host/window/window_keyboard.hpp"
#include "host/window/window_thread.hpp"

namespace app {

// Null and no error when no window is wanted; null with a one-line reason when there is
// no display for one.
std::unique_ptr<host::window::WindowThread> open_windows(const Options& options, const Machine& m, std::string& error);

// The mode-13h picture in the preview window; the terminal keeps its text.
class WindowPicture final : public host::terminal::PicturePresenter {
public:
    explicit WindowPicture(host::window::WindowThread& windows) : windows_(windows) {}
    void show(const machine::Vga& vga, int /*columns*/, int /*rows*/) override { windows_.show_preview(vga); }
    void wipe() override { windows_.hide_preview(); }
    bool in_terminal() const override { return false; }

private:
    host::window::WindowThread& windows_;
};

// The keyboard the program reads: the terminal's, and with a preview window the keys typed
// into it too.
class ProgramKeyboard {
public:
    ProgramKeyboard(machine::Keyboard& terminal, host::window::WindowThread* windows, const Options& options);
    machine::Keyboard& keyboard() { return merged_ ? static_cast<machine::Keyboard&>(*merged_) : terminal_; }

private:
    machine::Keyboard& terminal_;
    std::optional<host::window::WindowKeyboard> merged_;
};

}  // namespace app
