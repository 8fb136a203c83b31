#include "machine/pc_key_table.hpp"

#include <array>
#include <iterator>
#include <string_view>

#include "machine/keyboard.hpp"

namespace machine {
namespace {

// BIOS scan codes of one key: plain, Shift, Ctrl and Alt (0: the PC gives nothing).
struct ScanRow {
    int plain;
    int shift;
    int ctrl;
    int alt;
};

namespace scan = key::scan;
namespace modifier = key::modifier;

// The scan code of F1..F10 from the first of its group.
constexpr ScanRow function_key(int n)
{
    return {scan::f1 + n, scan::shift_f1 + n, scan::ctrl_f1 + n, scan::alt_f1 + n};
}

// In NamedKey's order. Shift with a cursor key gives the plain key, as on the PC's grey keys.
constexpr std::array<ScanRow, 23> kScanTable{{
    function_key(0),
    function_key(1),
    function_key(2),
    function_key(3),
    function_key(4),
    function_key(5),
    function_key(6),
    function_key(7),
    function_key(8),
    function_key(9),
    {scan::f11, scan::shift_f11, scan::ctrl_f11, scan::alt_f11},
    {scan::f12, scan::shift_f12, scan::ctrl_f12, scan::alt_f12},
    {scan::up, scan::up, scan::ctrl_up, scan::alt_up},
    {scan::down, scan::down, scan::ctrl_down, scan::alt_down},
    {scan::left, scan::left, scan::ctrl_left, scan::alt_left},
    {scan::right, scan::right, scan::ctrl_right, scan::alt_right},
    {scan::home, scan::home, scan::ctrl_home, scan::alt_home},
    {scan::end, scan::end, scan::ctrl_end, scan::alt_end},
    {scan::page_up, scan::page_up, scan::ctrl_page_up, scan::alt_page_up},
    {scan::page_down, scan::page_down, scan::ctrl_page_down, scan::alt_page_down},
    {scan::insert, scan::insert, scan::ctrl_insert, scan::alt_insert},
    {scan::del, scan::del, scan::ctrl_del, scan::alt_del},
    // Shift-Tab (Ctrl-Tab and Alt-Tab where the terminal tells them)
    {scan::shift_tab, scan::shift_tab, scan::ctrl_tab, scan::alt_tab},
}};

// Alt with a letter gives the letter key's scan code: the keyboard's rows, each running on.
int letter_scan(int lower)
{
    static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr int kRowFirst[] = {scan::alt_q, scan::alt_a, scan::alt_z};
    for (std::size_t row = 0; row < std::size(kRows); ++row) {
        if (std::size_t at = kRows[row].find(static_cast<char>(lower)); at != std::string_view::npos) {
            return kRowFirst[row] + static_cast<int>(at);
        }
    }
    return 0;
}

}  // namespace

std::vector<int> pc_codes(NamedKey named, int modifiers)
{
    const ScanRow& row = kScanTable.at(static_cast<std::size_t>(named));
    int scan = row.plain;
    // One modifier wins where several are held, in the BIOS's order of precedence.
    if ((modifiers & modifier::alt) != 0) {
        scan = row.alt;
    } else if ((modifiers & modifier::ctrl) != 0) {
        scan = row.ctrl;
    } else if ((modifiers & modifier::shift) != 0) {
        scan = row.shift;
    }
    if (scan == 0) {
        return {};
    }
    return {key::extended, scan};
}

std::vector<int> pc_alt_codes(int character)
{
    if (character >= 'a' && character <= 'z') {
        return {key::extended, letter_scan(character)};
    }
    if (character >= 'A' && character <= 'Z') {
        return {key::extended, letter_scan(character - 'A' + 'a')};
    }
    if (character >= '1' && character <= '9') {
        return {key::extended, scan::alt_1 + (character - '1')};
    }
    switch (character) {
    case '0':
        return {key::extended, scan::alt_0};
    case '-':
        return {key::extended, scan::alt_minus};
    case '=':
        return {key::extended, scan::alt_equals};
    case 127:
    case key::backspace:
        return {key::extended, scan::alt_backspace};
    case '\r':
    case '\n':
        return {key::extended, scan::alt_enter};
    case key::tab:
        return {key::extended, scan::alt_tab};
    case key::escape:
        return {key::extended, scan::alt_escape};
    default:
        return {};
    }
}

}  // namespace machine
