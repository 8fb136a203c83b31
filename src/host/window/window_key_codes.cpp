/*
 * Turns one SDL event into keyboard codes. Text input goes through the code page conversion, key
 * presses through a table and then a short switch. Events and keys that match none of these give
 * an empty list.
 */
#include "host/window/window_key_codes.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "machine/keyboard.hpp"
#include "machine/pc_key_table.hpp"
#include "machine/vga/cp437.hpp"

namespace host::window {
namespace {

// The keys without a character, by the PC's names for them.
constexpr std::array<std::pair<SDL_Keycode, machine::NamedKey>, 22> kNamedKeys{{
    {SDLK_F1, machine::NamedKey::f1},          {SDLK_F2, machine::NamedKey::f2},
    {SDLK_F3, machine::NamedKey::f3},          {SDLK_F4, machine::NamedKey::f4},
    {SDLK_F5, machine::NamedKey::f5},          {SDLK_F6, machine::NamedKey::f6},
    {SDLK_F7, machine::NamedKey::f7},          {SDLK_F8, machine::NamedKey::f8},
    {SDLK_F9, machine::NamedKey::f9},          {SDLK_F10, machine::NamedKey::f10},
    {SDLK_F11, machine::NamedKey::f11},        {SDLK_F12, machine::NamedKey::f12},
    {SDLK_UP, machine::NamedKey::up},          {SDLK_DOWN, machine::NamedKey::down},
    {SDLK_LEFT, machine::NamedKey::left},      {SDLK_RIGHT, machine::NamedKey::right},
    {SDLK_HOME, machine::NamedKey::home},      {SDLK_END, machine::NamedKey::end},
    {SDLK_PAGEUP, machine::NamedKey::page_up}, {SDLK_PAGEDOWN, machine::NamedKey::page_down},
    {SDLK_INSERT, machine::NamedKey::insert},  {SDLK_DELETE, machine::NamedKey::del},
}};

// Keys that give no text: SDL sends characters as text input, these as key presses. The
// window tells no modifiers: a key is its plain self.
std::vector<int> key_codes(SDL_Keycode key)
{
    for (const auto& [code, named] : kNamedKeys) {
        if (code == key) {
            return machine::pc_codes(named, 0);
        }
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
    default:
        // A letter key ends here: its code comes from the text event SDL sends as well, so
        // returning one for the press would enter it twice.
        return {};
    }
}

}  // namespace

std::vector<int> pc_codes(const SDL_Event& event)
{
    if (event.type == SDL_TEXTINPUT) {
        const std::string bytes = machine::cp437::from_utf8(event.text.text);
        // One text event can hold several characters; each converted byte becomes one code, in
        // order.
        std::vector<int> codes(bytes.size());
        // Where char is signed, é (byte 0x82) would become -126 without the cast; with it the code
        // is 130.
        std::transform(bytes.begin(), bytes.end(), codes.begin(), [](char c) { return static_cast<unsigned char>(c); });
        return codes;
    }
    if (event.type == SDL_KEYDOWN) {
        // The event's repeat flag is not looked at, so a held key goes on giving codes as SDL
        // repeats the press.
        return key_codes(event.key.keysym.sym);
    }
    return {};
}

}  // namespace host::window
