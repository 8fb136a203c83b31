// What the escape sequences of xterm and the common terminals mean as keys, and the PC
// codes of a key: one key event between the bytes and the PC keyboard table.
#pragma once

#include <string_view>
#include <vector>

#include "host/terminal/keys/key_translation.hpp"

namespace host::terminal {

inline constexpr unsigned char kEsc = 0x1B;

// ECMA-48's byte classes inside a control sequence.
inline bool is_parameter(unsigned char c)
{
    return c >= 0x30 && c <= 0x3F;
}
inline bool is_intermediate(unsigned char c)
{
    return c >= 0x20 && c <= 0x2F;
}
inline bool is_final(unsigned char c)
{
    return c >= 0x40 && c <= 0x7E;
}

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

// What a complete escape sequence (from its ESC) means by xterm's and the common
// terminals' conventions; Kind::none for one the PC has no key for.
KeyEvent generic_sequence_event(std::string_view sequence);

// The same key with Alt held: what ESC before a key says.
inline KeyEvent with_alt(KeyEvent event)
{
    event.modifiers |= modifier::alt;
    return event;
}

}  // namespace host::terminal
