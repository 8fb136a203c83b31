#include "host/terminal/keys/key_translation.hpp"

#include <array>

#include "machine/keyboard.hpp"

namespace host::terminal {
namespace {

// BIOS scan codes of one key: plain, Shift, Ctrl and Alt (0: the PC gives nothing).
struct ScanRow {
    int plain;
    int shift;
    int ctrl;
    int alt;
};

// In NamedKey's order. Shift with a cursor key gives the plain key, as on the PC's grey keys.
constexpr std::array<ScanRow, 23> kScanTable{{
    {59, 84, 94, 104},     // F1
    {60, 85, 95, 105},     // F2
    {61, 86, 96, 106},     // F3
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
    {72, 72, 141, 152},    // Up
    {80, 80, 145, 160},    // Down
    {75, 75, 115, 155},    // Left
    {77, 77, 116, 157},    // Right
    {71, 71, 119, 151},    // Home
    {79, 79, 117, 159},    // End
    {73, 73, 132, 153},    // PgUp
    {81, 81, 118, 161},    // PgDn
    {82, 82, 146, 162},    // Insert
    {83, 83, 147, 163},    // Delete
    {15, 15, 148, 165},    // Shift-Tab (Ctrl-Tab and Alt-Tab where the terminal tells them)
}};

// Alt with a letter gives the letter key's scan code: the keyboard's rows.
constexpr std::array<int, 26> kLetterScan{30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

}  // namespace

std::vector<int> pc_codes(NamedKey key, int modifiers)
{
    const ScanRow& row = kScanTable.at(static_cast<std::size_t>(key));
    int scan = row.plain;
    // One modifier wins where several are held, in the BIOS's order of precedence.
    if ((modifiers & (modifier::alt | modifier::meta)) != 0) {
        scan = row.alt;
    } else if ((modifiers & modifier::ctrl) != 0) {
        scan = row.ctrl;
    } else if ((modifiers & modifier::shift) != 0) {
        scan = row.shift;
    }
    if (scan == 0) {
        return {};
    }
    return {machine::key::extended, scan};
}

std::vector<int> pc_alt_codes(int character)
{
    if (character >= 'a' && character <= 'z') {
        return {machine::key::extended, kLetterScan.at(static_cast<std::size_t>(character - 'a'))};
    }
    if (character >= 'A' && character <= 'Z') {
        return {machine::key::extended, kLetterScan.at(static_cast<std::size_t>(character - 'A'))};
    }
    if (character >= '1' && character <= '9') {
        return {machine::key::extended, 120 + (character - '1')};
    }
    switch (character) {
    case '0':
        return {machine::key::extended, 129};
    case '-':
        return {machine::key::extended, 130};
    case '=':
        return {machine::key::extended, 131};
    case 127:
    case 8:
        return {machine::key::extended, 14};
    case '\r':
    case '\n':
        return {machine::key::extended, 28};
    case '\t':
        return {machine::key::extended, 165};
    case 27:
        return {machine::key::extended, 1};
    default:
        return {};
    }
}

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

}  // namespace host::terminal
