// The text console the screens are written on: cursor positioning, printing with %d and %s,
// key reads and line input, on the VGA adapter's text screen.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "console/formatter.hpp"
#include "console/line_input.hpp"
#include "machine/keyboard.hpp"
#include "machine/vga/display.hpp"
#include "machine/vga/vga.hpp"

namespace console {

class Console {
public:
    Console(machine::Vga& vga, machine::Keyboard& keyboard, machine::Display& display);

    // BIOS mode 3: the screen is cleared and the cursor goes home.
    void text_mode();
    void clrscr();
    // Column and row from 1.
    void gotoxy(int x, int y);
    // `format` is UTF-8 and may hold %d, %s and %% (console/formatter.hpp); it reaches the
    // terminal at once.
    void print(std::string_view format, std::initializer_list<Arg> args = {});
    void print_blanks(int spaces, int tabs = 0);

    // One key code, 0-255, not echoed; two codes for a key without a character.
    int getch();
    bool kbhit();

    int scan_int(int width, std::int64_t& value) { return line_input_.scan_int(width, value); }
    int scan_word(int width, std::string& word) { return line_input_.scan_word(width, word); }
    void discard_pending_input() { line_input_.discard(); }

    machine::TextScreen& screen() { return vga_.text(); }

private:
    // Teletype output of one code-page-437 byte at the cursor.
    void put(std::uint8_t byte);
    void put_glyph(std::uint8_t glyph);
    void line_feed();
    void write(std::string_view cp437_bytes);
    TypedLine edit_line();

    machine::Vga& vga_;
    machine::Keyboard& keyboard_;
    machine::Display& display_;
    LineInput line_input_;
};

}  // namespace console
