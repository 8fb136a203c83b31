/*
 * Turns formatted text and typed keys into cells on the adapter's text screen. Printing runs from
 * format_cells() through write() to put(), which handles newline, return and tab and leaves other
 * bytes to put_glyph(). These writers change only the text screen, and their callers refresh the
 * display when the whole text is in. Line input comes back the other way: line_input_ calls
 * edit_line() for a line, which echoes through the same writers.
 */
#include "console/console.hpp"

#include <algorithm>
#include <string>

namespace console {
namespace {

constexpr int kTabStop = 8;
// A DOS line buffer holds 127 characters and the Enter; keys beyond that are refused.
constexpr std::size_t kMaxLine = 127;

}  // namespace

// The callback holds `this`, so the Console must stay where it was built for as long as
// line_input_ may ask for a line.
Console::Console(machine::Vga& vga, machine::Keyboard& keyboard, machine::Display& display)
    : vga_(vga), keyboard_(keyboard), display_(display), line_input_([this] { return edit_line(); })
{
}

void Console::text_mode()
{
    vga_.set_mode(machine::VideoMode::text3);
    display_.refresh();
}

void Console::clrscr()
{
    screen().clear();
    screen().set_cursor(0, 0);
    display_.refresh();
}

void Console::gotoxy(int x, int y)
{
    screen().set_cursor(x - 1, y - 1);
}

void Console::line_feed()
{
    machine::TextScreen& text = screen();
    if (text.cursor_row() == machine::TextScreen::kRows - 1) {
        text.scroll_up();
        text.set_cursor(0, text.cursor_row());
    } else {
        text.set_cursor(0, text.cursor_row() + 1);
    }
}

void Console::put_glyph(std::uint8_t glyph)
{
    machine::TextScreen& text = screen();
    text.put(text.cursor_column(), text.cursor_row(), glyph);
    // The wrap happens as the last column is filled, not at the next character, so a glyph in the
    // bottom right cell scrolls the screen at once.
    if (text.cursor_column() == machine::TextScreen::kColumns - 1) {
        line_feed();
    } else {
        text.set_cursor(text.cursor_column() + 1, text.cursor_row());
    }
}

void Console::put(std::uint8_t byte)
{
    switch (byte) {
    case '\n':
        line_feed();
        break;
    case '\r':
        screen().set_cursor(0, screen().cursor_row());
        break;
    case '\t': {
        // From column 10 this gives 8 - 10 % 8 = 6 blanks, up to column 16; from column 16 it
        // gives a full 8.
        int blanks = kTabStop - screen().cursor_column() % kTabStop;
        for (int i = 0; i < blanks; ++i) {
            put_glyph(' ');
        }
        break;
    }
    default:
        put_glyph(byte);
        break;
    }
}

void Console::write(std::string_view cp437_bytes)
{
    for (char c : cp437_bytes) {
        put(static_cast<std::uint8_t>(c));
    }
}

void Console::print(std::string_view format, std::initializer_list<Arg> args)
{
    write(format_cells(format, args));
    display_.refresh();
}

void Console::print_blanks(int spaces, int tabs)
{
    for (int i = 0; i < spaces; ++i) {
        put(' ');
    }
    for (int i = 0; i < tabs; ++i) {
        put('\t');
    }
    display_.refresh();
}

int Console::getch()
{
    return keyboard_.read_key();
}

bool Console::kbhit()
{
    return keyboard_.key_waiting();
}

TypedLine Console::edit_line()
{
    namespace key = machine::key;
    TypedLine line;
    for (;;) {
        int code = keyboard_.read_key();
        switch (code) {
        case key::enter:
            line.text += '\n';
            put('\r');
            put('\n');
            display_.refresh();
            return line;
        case key::ctrl_d:
        case key::ctrl_z:
            // Text typed before the key stays in the line, without the newline that Enter adds.
            line.end_of_input = true;
            return line;
        case key::extended:
            keyboard_.read_key();  // a cursor or function key means nothing while typing
            break;
        case key::backspace:
            // With nothing typed, backspace does nothing, which protects the prompt before the
            // input.
            if (!line.text.empty()) {
                line.text.pop_back();
                machine::TextScreen& text = screen();
                int column = text.cursor_column() - 1;
                int row = text.cursor_row();
                // A line that has wrapped leaves the cursor at column 0, so its last character
                // sits at the end of the row above.
                if (column < 0) {
                    column = machine::TextScreen::kColumns - 1;
                    row = std::max(row - 1, 0);
                }
                text.put(column, row, ' ');
                text.set_cursor(column, row);
                display_.refresh();
            }
            break;
        default:
            if (line.text.size() < kMaxLine && (code >= ' ' || code == key::tab)) {
                line.text += static_cast<char>(code);
                // A tab is echoed as one blank, not expanded by put(), because backspace erases
                // one cell per stored character.
                put_glyph(code == key::tab ? ' ' : static_cast<std::uint8_t>(code));
                display_.refresh();
            }
            break;
        }
    }
}

}  // namespace console
