#include "host/terminal/keys/key_table.hpp"

#include <algorithm>
#include <iterator>

#include "machine/keyboard.hpp"
#include "machine/vga/cp437.hpp"

namespace host::terminal {
namespace {

// xterm sends 1 + the modifier bits; no parameter means none.
int modifiers_of(const std::vector<int>& numbers, std::size_t index)
{
    // Missing, 0 and 1 all give no modifiers, so the result can't go negative; 5 gives 4, which is
    // Ctrl, and 6 gives 5, Ctrl with Shift.
    return index < numbers.size() && numbers[index] > 1 ? numbers[index] - 1 : 0;
}

// Takes the upper-case final; the rxvt cases convert their lower-case letters before calling. An
// unlisted final gives Kind::none.
KeyEvent letter_key(unsigned char final, int mods)
{
    using K = NamedKey;
    switch (final) {
    case 'A':
        return KeyEvent::named_key(K::up, mods);
    case 'B':
        return KeyEvent::named_key(K::down, mods);
    case 'C':
        return KeyEvent::named_key(K::right, mods);
    case 'D':
        return KeyEvent::named_key(K::left, mods);
    case 'H':
        return KeyEvent::named_key(K::home, mods);
    case 'F':
        return KeyEvent::named_key(K::end, mods);
    case 'P':
        return KeyEvent::named_key(K::f1, mods);
    case 'Q':
        return KeyEvent::named_key(K::f2, mods);
    case 'R':
        return KeyEvent::named_key(K::f3, mods);
    case 'S':
        return KeyEvent::named_key(K::f4, mods);
    case 'E':
        return KeyEvent::keypad_key('5');  // the keypad's middle key, without NumLock
    default:
        return {};
    }
}

// "CSI n ~" keys, by the VT220's numbering that xterm and most terminals keep.
KeyEvent tilde_key(int number, int mods)
{
    using K = NamedKey;
    switch (number) {
    case 1:
    case 7:
        return KeyEvent::named_key(K::home, mods);
    case 2:
        return KeyEvent::named_key(K::insert, mods);
    case 3:
        return KeyEvent::named_key(K::del, mods);
    case 4:
    case 8:
        return KeyEvent::named_key(K::end, mods);
    case 5:
        return KeyEvent::named_key(K::page_up, mods);
    case 6:
        return KeyEvent::named_key(K::page_down, mods);
    default:
        break;
    }
    // F1-F5 are 11-15, F6-F10 17-21, F11 and F12 23 and 24: the gaps are the VT220's.
    static constexpr int kFunctionNumbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
    const int* found = std::find(std::begin(kFunctionNumbers), std::end(kFunctionNumbers), number);
    if (found == std::end(kFunctionNumbers)) {
        return {};
    }
    // The index in the array is the NamedKey value, because f1 to f12 open that enum in order: 17
    // is at index 5, which is f6. Both orders must stay in step.
    return KeyEvent::named_key(static_cast<NamedKey>(found - std::begin(kFunctionNumbers)), mods);
}

KeyEvent csi_event(const TerminalInput& input)
{
    auto final = static_cast<unsigned char>(input.character);
    if (input.marker == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
        if (final >= 'A' && final <= 'E') {
            return KeyEvent::named_key(static_cast<NamedKey>(final - 'A'));
        }
        return {};
    }
    // Private markers (answers such as "CSI ? 62 ; 4 c") and intermediates: no key.
    if (input.marker != 0 || !input.intermediates.empty() || input.overlong) {
        return {};
    }
    if (!input.plain_numbers) {
        return {};  // sub-parameters and the like: no key of ours
    }
    const std::vector<int>& numbers = input.numbers;
    if (final == '~') {
        return tilde_key(numbers[0], modifiers_of(numbers, 1));
    }
    if (final == 'Z') {
        return KeyEvent::named_key(NamedKey::shift_tab, modifiers_of(numbers, 1));
    }
    if (final >= 'a' && final <= 'd' && input.parameters.empty()) {  // rxvt's Shift with the arrows
        return letter_key(static_cast<unsigned char>(final - 'a' + 'A'), modifier::shift);
    }
    return letter_key(final, modifiers_of(numbers, 1));
}

KeyEvent ss3_event(const TerminalInput& input)
{
    int mods = 0;
    if (!input.parameters.empty()) {  // an old xterm's modifier: ESC O 2 P is Shift-F1
        // The digit is 1 + the modifier bits, so '2' gives 1, Shift; '0' would give -1 and is
        // raised to 0.
        mods = std::max(0, input.parameters[0] - '1');
    }
    auto c = static_cast<unsigned char>(input.character);
    if (c >= 'p' && c <= 'y') {
        // The letters run in digit order: 'w' is 7 past 'p', so it is the keypad's '7'. Modifiers
        // are not kept for keypad keys.
        return KeyEvent::keypad_key('0' + (c - 'p'));
    }
    switch (c) {
    case 'n':
        return KeyEvent::keypad_key('.');
    case 'o':
        return KeyEvent::keypad_key('/');
    case 'j':
        return KeyEvent::keypad_key('*');
    case 'm':
        return KeyEvent::keypad_key('-');
    case 'k':
    case 'l':  // the VT220 keypad's comma sits where the PC has its +
        return KeyEvent::keypad_key('+');
    case 'M':
        return KeyEvent::keypad_key('\r');
    case 'X':
        return KeyEvent::keypad_key('=');
    case 'I':
        return KeyEvent::keypad_key('\t');
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt's Ctrl with the arrows
        return letter_key(static_cast<unsigned char>(c - 'a' + 'A'), modifier::ctrl);
    default:
        // The letters left are those CSI uses too: arrows, Home, End and F1 to F4.
        return letter_key(c, mods);
    }
}

// A character key as the PC gives it: Return and newline are Enter, DEL is Backspace.
int pc_character(int character)
{
    switch (character) {
    case '\n':
    case '\r':
        return machine::key::enter;
    case 127:
        return machine::key::backspace;
    default:
        return character;
    }
}

// The PC's modifiers of xterm's bits: Meta is Alt.
int pc_modifiers(int modifiers)
{
    return (modifiers & modifier::meta) != 0 ? (modifiers & ~modifier::meta) | modifier::alt : modifiers;
}

}  // namespace

std::vector<int> pc_codes(const KeyEvent& event)
{
    switch (event.kind) {
    case KeyEvent::Kind::named:
        return machine::pc_codes(event.key, pc_modifiers(event.modifiers));
    case KeyEvent::Kind::character:
        if ((pc_modifiers(event.modifiers) & modifier::alt) != 0) {
            return machine::pc_alt_codes(event.character);
        }
        return {pc_character(event.character)};
    case KeyEvent::Kind::keypad:
        return {pc_character(event.character)};
    case KeyEvent::Kind::none:
        break;
    }
    return {};
}

KeyEvent key_of(const TerminalInput& input)
{
    KeyEvent event;
    switch (input.kind) {
    case TerminalInput::Kind::character:
        if (input.character < 0x80) {
            return KeyEvent::char_key(static_cast<int>(input.character));
        }
        // A result below 0x80 is refused, as it would pass for an ASCII character or control key
        // that was not pressed.
        if (auto pc = machine::cp437::from_unicode(input.character); pc && *pc >= 0x80) {
            return KeyEvent::char_key(*pc);
        }
        return {};
    case TerminalInput::Kind::escape:
        event = KeyEvent::char_key(static_cast<int>(input.character), modifier::alt);
        break;
    case TerminalInput::Kind::csi:
        event = csi_event(input);
        break;
    case TerminalInput::Kind::ss3:
        event = ss3_event(input);
        break;
    case TerminalInput::Kind::string:
        return {};
    }
    // Alt is OR-ed in, so it joins modifiers the sequence carried itself: ESC before a Ctrl-Up
    // sequence gives Ctrl and Alt, and pc_codes then lets Alt win.
    return input.alt && event.kind != KeyEvent::Kind::none ? with_alt(event) : event;
}

}  // namespace host::terminal
