// What the sequences of xterm and the common terminals mean as keys, and the PC codes of
// a key: one key event between the framed input and the PC keyboard table.
#pragma once

#include <vector>

#include "host/terminal/keys/input_parser.hpp"
#include "machine/pc_key_table.hpp"

namespace host::terminal {

using machine::NamedKey;

// Modifier bits as xterm counts them (its parameter is 1 + these bits): the PC's three
// by the PC's own values, and Meta.
namespace modifier {
inline constexpr int shift = machine::key::modifier::shift;
inline constexpr int alt = machine::key::modifier::alt;
inline constexpr int ctrl = machine::key::modifier::ctrl;
inline constexpr int meta = 8;  // taken as Alt: a PC has no Meta key
}  // namespace modifier

// One key as a terminal tells it.
struct KeyEvent {
    enum class Kind { none, named, character, keypad };
    Kind kind = Kind::none;
    NamedKey key = NamedKey::f1;  // for named
    int character = 0;            // for character and keypad
    int modifiers = 0;            // modifier:: bits

    static KeyEvent named_key(NamedKey k, int mods = 0) { return {Kind::named, k, 0, mods}; }
    static KeyEvent char_key(int c, int mods = 0) { return {Kind::character, NamedKey::f1, c, mods}; }
    static KeyEvent keypad_key(int c) { return {Kind::keypad, NamedKey::f1, c, 0}; }
};

// The PC codes of a key: the keypad as with NumLock on, so its keys are their characters.
std::vector<int> pc_codes(const KeyEvent& event);

// What one thing the terminal sent means as a key, by xterm's and the common terminals'
// conventions; Kind::none for what the PC has no key for (answers to queries included).
KeyEvent key_of(const TerminalInput& input);

// The same key with Alt held: what ESC before a key says.
inline KeyEvent with_alt(KeyEvent event)
{
    event.modifiers |= modifier::alt;
    return event;
}

}  // namespace host::terminal
