#include "host/terminal/screen/caption_line.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <ncurses.h>
#include <unistd.h>

#include "host/terminal/session/emergency_hand_back.hpp"
#include "host/terminal/terminfo_string.hpp"
#include "machine/vga/text_screen.hpp"
#include "machine/write_all.hpp"

namespace host::terminal {
namespace {

// Saves the title that was there and gives it back on the way out (xterm's title stack;
// terminals without one ignore both).
constexpr std::string_view kPushTitle = "\033[22;2t";
constexpr std::string_view kPopTitle = "\033[23;2t";
// The title is the only status a terminal without a row to spare gets; a longer one is
// cut by the terminal itself.
constexpr int kTitleColumns = 200;

bool has_row_below()
{
    return LINES >= machine::TextScreen::kRows + 1;
}

void write_out(std::string_view bytes)
{
    machine::write_all(STDOUT_FILENO, bytes);  // a title is not worth failing for
}

std::string terminfo_text(const char* name)
{
    const char* value = terminfo_string(name);
    return value != nullptr ? value : "";
}

}  // namespace

bool title_by_osc2(std::string_view term)
{
    constexpr std::string_view kKnown[] = {"xterm", "rxvt",  "screen",  "tmux", "kitty",   "alacritty", "foot",
                                           "vte",   "gnome", "konsole", "st-",  "wezterm", "contour",   "putty"};
    return std::any_of(std::begin(kKnown), std::end(kKnown),
                       [&](std::string_view known) { return term.substr(0, known.size()) == known; });
}

CaptionLine::CaptionLine()
{
    std::string to_status = terminfo_text("tsl");
    std::string from_status = terminfo_text("fsl");
    const char* term = std::getenv("TERM");
    if (!to_status.empty() && !from_status.empty() && to_status.find('%') == std::string::npos) {
        title_start_ = to_status;
        title_end_ = from_status;
    } else if (term != nullptr && title_by_osc2(term)) {
        // Built whole rather than assigned from literals, which g++ 12 at -O3 misreads as
        // an overlapping copy (-Wrestrict).
        title_start_ = std::string{'\033', ']', '2', ';'};
        title_end_ = std::string(1, '\a');
    }
}

CaptionLine::~CaptionLine()
{
    give_back_title();
}

void CaptionLine::give_back_title()
{
    // Part of the one hand-back: not when the emergency way has made it already.
    if (title_set_ && begin_orderly_hand_back()) {
        restart_held_output_on_stop();
        write_out(kPopTitle);
        drop_from_emergency_reset(kPopTitle);
        title_set_ = false;
    }
}

int CaptionLine::width()
{
    return has_row_below() ? COLS : kTitleColumns;
}

void CaptionLine::show(const std::string& utf8)
{
    if (!has_row_below()) {
        show_in_title(utf8);
        return;
    }
    int row = 0;
    int column = 0;
    getyx(stdscr, row, column);
    mvaddnstr(machine::TextScreen::kRows, 0, utf8.c_str(), static_cast<int>(utf8.size()));
    clrtoeol();
    move(row, column);  // the text screen's cursor stays where the program put it
    ::refresh();
}

void CaptionLine::show_in_title(const std::string& utf8)
{
    if (title_start_.empty()) {
        return;
    }
    if (!title_set_) {
        write_out(kPushTitle);
        title_set_ = true;
        add_to_emergency_reset(kPopTitle);  // a crash or a stuck terminal gives it back too
    }
    write_out(title_start_ + utf8 + title_end_);
}

}  // namespace host::terminal
