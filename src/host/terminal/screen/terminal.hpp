// The user's terminal as the PC's screen and keyboard: the text screen through ncursesw,
// the mode-13h picture through a picture presenter, keys as PC codes.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string_view>

#include "host/terminal/keys/key_reader.hpp"
#include "host/terminal/pictures/picture_presenter.hpp"
#include "host/terminal/tty.hpp"
#include "machine/clock.hpp"
#include "machine/keyboard.hpp"
#include "machine/vga/display.hpp"
#include "machine/vga/vga.hpp"

namespace host::terminal {

class Terminal final : public machine::Keyboard, public machine::Display {
public:
    // Needs an open TerminalSession for as long as it is used. `typed_ahead`: bytes the
    // user typed before the screen was taken, read first.
    Terminal(const machine::Vga& vga, std::unique_ptr<PicturePresenter> picture, const machine::Clock& clock,
             std::string_view typed_ahead = {});
    // The same with the keys and the size read from `tty` instead of standard input.
    Terminal(std::unique_ptr<Tty> tty, const machine::Vga& vga, std::unique_ptr<PicturePresenter> picture,
             const machine::Clock& clock, std::string_view typed_ahead = {});

    void refresh() override;
    int read_key() override;
    bool key_waiting() override;
    // Called on the main thread at each look for a key while read_key waits (about ten
    // times a second), for what changes on its own meanwhile: a camera's caption.
    void while_waiting(std::function<void()> idle) { idle_ = std::move(idle); }

private:
    void draw_text();
    void draw(bool force_picture);
    // Reads what the terminal sent, waiting up to timeout_ms (0: no wait).
    void fetch(int timeout_ms);
    // Whether the terminal's size changed since ncurses was last told it; tells it.
    bool resized();

    const machine::Vga& vga_;
    std::unique_ptr<PicturePresenter> picture_;
    const machine::Clock& clock_;
    std::unique_ptr<Tty> tty_;
    KeyReader keys_;
    std::deque<int> codes_;
    machine::VideoMode shown_mode_ = machine::VideoMode::text3;
    bool showing_notice_ = false;
    machine::Clock::duration last_picture_{};
    std::function<void()> idle_;
};

}  // namespace host::terminal
