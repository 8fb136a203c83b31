#include "machine/terminal/terminal.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ncurses.h>
#include <string>

#include "machine/stop_signal.hpp"
#include "machine/terminal/key_translation.hpp"
#include "machine/vga/cp437.hpp"

namespace machine::terminal {
namespace {

using namespace std::chrono_literals;

// The picture is redrawn at most this often while the program polls the keyboard.
constexpr Clock::duration kPictureInterval = 16ms;
// How long a blocked key wait sleeps before it looks at the stop flag again.
constexpr int kKeyPollMs = 100;

bool too_small()
{
    return COLS < TextScreen::kColumns || LINES < TextScreen::kRows;
}

void draw_too_small()
{
    erase();
    curs_set(0);
    std::string notice = "framegrab a besoin d'un terminal de 80 x 25 (actuellement " + std::to_string(COLS) + " x " +
                         std::to_string(LINES) + ").";
    mvaddnstr(0, 0, notice.c_str(), COLS);
    ::refresh();
}

}  // namespace

Terminal::Terminal(const Vga& vga, std::unique_ptr<PicturePresenter> picture, const Clock& clock)
    : vga_(vga), picture_(std::move(picture)), clock_(clock)
{
}

void Terminal::draw_text()
{
    const TextScreen& text = vga_.text();
    for (int row = 0; row < TextScreen::kRows; ++row) {
        for (int column = 0; column < TextScreen::kColumns; ++column) {
            wchar_t glyph[2] = {static_cast<wchar_t>(cp437::to_unicode(text.at(column, row))), L'\0'};
            cchar_t cell;
            setcchar(&cell, glyph, A_NORMAL, 0, nullptr);
            mvadd_wch(row, column, &cell);
        }
    }
    move(text.cursor_row(), text.cursor_column());
    curs_set(1);
    ::refresh();
}

void Terminal::draw(bool force_picture)
{
    if (too_small()) {
        if (shown_mode_ == VideoMode::graphics13) {
            picture_->wipe();
        }
        draw_too_small();
        showing_notice_ = true;
        return;
    }
    if (showing_notice_) {
        showing_notice_ = false;
        clearok(stdscr, TRUE);
        force_picture = true;
    }
    if (vga_.mode() != shown_mode_) {
        if (shown_mode_ == VideoMode::graphics13) {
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
    if (shown_mode_ == VideoMode::text3) {
        draw_text();
        return;
    }
    Clock::duration now = clock_.now();
    if (force_picture || now - last_picture_ >= kPictureInterval) {
        last_picture_ = now;
        if (!picture_->in_terminal()) {
            draw_text();  // the picture is in a window: the terminal keeps the text screen
        }
        // The picture stays where the text screen is: the row below is the status line's.
        picture_->show(vga_, COLS, std::min(LINES, TextScreen::kRows));
    }
}

void Terminal::refresh()
{
    // While the picture is up, prints are not what the user sees; the picture catches up
    // at the next key poll.
    if (vga_.mode() == VideoMode::graphics13 && shown_mode_ == VideoMode::graphics13) {
        return;
    }
    draw(false);
}

void Terminal::fetch(int timeout_ms)
{
    timeout(timeout_ms);
    wint_t value = 0;
    int status = get_wch(&value);
    check_stop();
    if (status == KEY_CODE_YES && value == KEY_RESIZE) {
        clearok(stdscr, TRUE);
        draw(true);
        return;
    }
    std::vector<int> codes = pc_codes(status, static_cast<unsigned>(value));
    codes_.insert(codes_.end(), codes.begin(), codes.end());
}

int Terminal::read_key()
{
    draw(true);
    while (codes_.empty() || too_small()) {
        fetch(kKeyPollMs);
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

}  // namespace machine::terminal
