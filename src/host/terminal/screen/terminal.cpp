#include "host/terminal/screen/terminal.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ncurses.h>
#include <string>

#include "host/signals/stop_signals.hpp"
#include "host/terminal/keys/terminfo_keys.hpp"
#include "host/terminal/screen/viewport.hpp"
#include "machine/vga/cp437.hpp"

namespace host::terminal {
namespace {

using namespace std::chrono_literals;

// The picture is redrawn at most this often while the program polls the keyboard.
constexpr machine::Clock::duration kPictureInterval = 16ms;
// How long a blocked key wait sleeps before it looks at the stop flag again.
constexpr int kKeyPollMs = 100;

bool too_small()
{
    return !screen_fits(COLS, LINES);
}

void draw_too_small()
{
    erase();
    curs_set(0);
    std::vector<std::string> lines = size_notice(COLS, LINES);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        mvaddstr(static_cast<int>(i), 0, lines[i].c_str());
    }
    ::refresh();
}

}  // namespace

Terminal::Terminal(const machine::Vga& vga, std::unique_ptr<PicturePresenter> picture, const machine::Clock& clock,
                   std::string_view typed_ahead)
    : Terminal(std::make_unique<StandardTty>(), vga, std::move(picture), clock, typed_ahead)
{
}

Terminal::Terminal(std::unique_ptr<Tty> tty, const machine::Vga& vga, std::unique_ptr<PicturePresenter> picture,
                   const machine::Clock& clock, std::string_view typed_ahead)
    : vga_(vga), picture_(std::move(picture)), clock_(clock), tty_(std::move(tty)), keys_(*tty_)
{
    // The terminal's bytes are read here, not by ncurses (the session leaves its keypad
    // off): our own decoder knows the PC's keys and swallows what it does not know. Nor
    // does ncurses peek at them to put off drawing.
    typeahead(-1);
    add_terminfo_keys(keys_.decoder());
    std::vector<int> codes;
    keys_.decoder().feed(typed_ahead, codes);
    codes_.insert(codes_.end(), codes.begin(), codes.end());
}

void Terminal::draw_text()
{
    const machine::TextScreen& text = vga_.text();
    int top = viewport_top(text.cursor_row(), LINES);
    int shown = rows_shown(LINES);
    for (int row = 0; row < shown; ++row) {
        for (int column = 0; column < machine::TextScreen::kColumns; ++column) {
            wchar_t glyph[2] = {static_cast<wchar_t>(machine::cp437::to_unicode(text.at(column, top + row))), L'\0'};
            cchar_t cell;
            setcchar(&cell, glyph, A_NORMAL, 0, nullptr);
            mvadd_wch(row, column, &cell);
        }
    }
    move(text.cursor_row() - top, text.cursor_column());
    curs_set(1);
    ::refresh();
}

void Terminal::draw(bool force_picture)
{
    if (too_small()) {
        // The picture is wiped once, when the notice first covers it: a wipe clears the
        // screen behind ncurses' back, which would then not draw the notice again.
        if (shown_mode_ == machine::VideoMode::graphics13 && !showing_notice_) {
            picture_->wipe();
            clearok(stdscr, TRUE);
        }
        draw_too_small();
        showing_notice_ = true;
        return;
    }
    if (showing_notice_) {
        // What was typed blind is not for the screen that now comes back.
        showing_notice_ = false;
        flushinp();
        keys_.decoder().reset();
        clearok(stdscr, TRUE);
        force_picture = true;
    }
    if (vga_.mode() != shown_mode_) {
        if (shown_mode_ == machine::VideoMode::graphics13) {
            picture_->wipe();
            clearok(stdscr, TRUE);
        } else if (picture_->in_terminal()) {
            erase();
            curs_set(0);
            ::refresh();
        }
        shown_mode_ = vga_.mode();
        force_picture = true;
    }
    if (shown_mode_ == machine::VideoMode::text3) {
        draw_text();
        return;
    }
    machine::Clock::duration now = clock_.now();
    if (force_picture || now - last_picture_ >= kPictureInterval) {
        last_picture_ = now;
        if (!picture_->in_terminal()) {
            draw_text();  // the picture is in a window: the terminal keeps the text screen
        }
        // The picture stays where the text screen is: the row below is the caption's.
        picture_->show(vga_, COLS, std::min(LINES, machine::TextScreen::kRows));
    }
}

void Terminal::refresh()
{
    // While the picture is up, prints are not what the user sees; the picture catches up
    // at the next key poll.
    if (vga_.mode() == machine::VideoMode::graphics13 && shown_mode_ == machine::VideoMode::graphics13) {
        return;
    }
    draw(false);
}

bool Terminal::resized()
{
    Tty::Size size = tty_->size();
    if (size.columns <= 0 || size.rows <= 0 || (size.columns == COLS && size.rows == LINES)) {
        return false;
    }
    resizeterm(size.rows, size.columns);
    return true;
}

void Terminal::fetch(int timeout_ms)
{
    std::vector<int> codes;
    if (keys_.fetch(timeout_ms, codes) == Tty::Read::closed && machine::stop_requested() == 0) {
        std::raise(SIGHUP);  // the terminal gave end of input (read 0, EIO): as in a hang-up
    }
    machine::check_stop();
    bool blind = showing_notice_;
    if (resized()) {
        clearok(stdscr, TRUE);
        draw(true);
    }
    if (blind || showing_notice_) {
        return;  // typed while the screen could not be seen
    }
    codes_.insert(codes_.end(), codes.begin(), codes.end());
}

int Terminal::read_key()
{
    draw(true);
    while (codes_.empty() || too_small()) {
        fetch(kKeyPollMs);
        if (idle_ && codes_.empty()) {
            idle_();
        }
    }
    int code = codes_.front();
    codes_.pop_front();
    return code;
}

bool Terminal::key_waiting()
{
    draw(false);
    if (codes_.empty()) {
        fetch(0);
    }
    return !codes_.empty() && !too_small();
}

}  // namespace host::terminal
