/*
 * Turns one SDL event into the codes a PC keyboard would give. Text input yields one code per
 * converted byte, a key press is looked up in a table, and other events yield nothing. SDL reports
 * a typed letter both as a press and as text, so each key must be handled on one path only, or it
 * would arrive twice.
 */
#include "host/window/window_key_codes.hpp"

#include <algorithm>
#include <string>

#include "machine/keyboard.hpp"
#include "machine/vga/cp437.hpp"

namespace host::window {
namespace {

namespace scan = machine::key::scan;

// Keys that give no text: SDL sends characters as text input, these as key presses.
std::vector<int> key_codes(SDL_Keycode key)
{
    using machine::key::extended;
    // SDL numbers F1 to F10 in sequence, so F5 becomes scan::f1 + 4. F11 and F12 have codes of
    // their own below.
    if (key >= SDLK_F1 && key <= SDLK_F10) {
        return {extended, scan::f1 + static_cast<int>(key - SDLK_F1)};
    }
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return {machine::key::enter};
    case SDLK_ESCAPE:
        return {machine::key::escape};
    case SDLK_BACKSPACE:
        return {machine::key::backspace};
    case SDLK_TAB:
        return {machine::key::tab};
    case SDLK_F11:
        return {extended, scan::f11};
    case SDLK_F12:
        return {extended, scan::f12};
    case SDLK_HOME:
        return {extended, scan::home};
    case SDLK_UP:
        return {extended, scan::up};
    case SDLK_PAGEUP:
        return {extended, scan::page_up};
    case SDLK_LEFT:
        return {extended, scan::left};
    case SDLK_RIGHT:
        return {extended, scan::right};
    case SDLK_END:
        return {extended, scan::end};
    case SDLK_DOWN:
        return {extended, scan::down};
    case SDLK_PAGEDOWN:
        return {extended, scan::page_down};
    case SDLK_INSERT:
        return {extended, scan::insert};
    case SDLK_DELETE:
        return {extended, scan::del};
    default:
        // Letters and digits end here, their code coming with the text event. Modifiers are not
        // looked at, so Shift with F1 gives the same as F1.
        return {};
    }
}

}  // namespace

std::vector<int> pc_codes(const SDL_Event& event)
{
    if (event.type == SDL_TEXTINPUT) {
        const std::string bytes = machine::cp437::from_utf8(event.text.text);
        std::vector<int> codes(bytes.size());
        // Through unsigned char, bytes from 0x80 up stay positive: é is 0x82 and gives 130, not
        // -126 where char is signed.
        std::transform(bytes.begin(), bytes.end(), codes.begin(), [](char c) { return static_cast<unsigned char>(c); });
        return codes;
    }
    if (event.type == SDL_KEYDOWN) {
        return key_codes(event.key.keysym.sym);
    }
    return {};
}

}  // namespace host::window
