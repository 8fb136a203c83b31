/*
 * Maps one curses read to PC key codes. Special keys go through a scan code table, while
 * characters are normalised, passed on as ASCII or looked up in code page 437. The status picks
 * the route, because a key number and a character can have the same value. An empty result means
 * the input yields no key.
 */
#include "machine/terminal/key_translation.hpp"

#include <ncurses.h>

#include "machine/keyboard.hpp"
#include "machine/vga/cp437.hpp"

namespace machine::terminal {
namespace {

int scan_code(unsigned curses_key)
{
    namespace scan = key::scan;
    // F1 to F10 have consecutive numbers on both sides, so KEY_F(3) gives f1 + 2. The scan codes
    // of F11 and F12 do not continue that run.
    if (curses_key >= static_cast<unsigned>(KEY_F(1)) && curses_key <= static_cast<unsigned>(KEY_F(10))) {
        return scan::f1 + static_cast<int>(curses_key - KEY_F(1));
    }
    switch (curses_key) {
    case KEY_F(11):
        return scan::f11;
    case KEY_F(12):
        return scan::f12;
    case KEY_UP:
        return scan::up;
    case KEY_DOWN:
        return scan::down;
    case KEY_LEFT:
        return scan::left;
    case KEY_RIGHT:
        return scan::right;
    case KEY_HOME:
        return scan::home;
    case KEY_END:
        return scan::end;
    case KEY_PPAGE:
        return scan::page_up;
    case KEY_NPAGE:
        return scan::page_down;
    case KEY_IC:
        return scan::insert;
    case KEY_DC:
        return scan::del;
    default:
        return -1;
    }
}

}  // namespace

std::vector<int> pc_codes(int status, unsigned value)
{
    if (status == KEY_CODE_YES) {
        if (value == KEY_ENTER) {
            return {key::enter};
        }
        if (value == KEY_BACKSPACE) {
            return {key::backspace};
        }
        int scan = scan_code(value);
        if (scan < 0) {
            return {};
        }
        return {key::extended, scan};
    }
    if (status != OK) {
        return {};
    }
    switch (value) {
    case '\n':
    case '\r':
        return {key::enter};
    case 127:
    case 8:
        return {key::backspace};
    default:
        break;
    }
    // ASCII values are the same in both sets; beyond them U+00E9, for example, becomes 130.
    if (value < 0x80) {
        return {static_cast<int>(value)};
    }
    if (auto byte = cp437::from_unicode(value)) {
        return {*byte};
    }
    return {};
}

}  // namespace machine::terminal
