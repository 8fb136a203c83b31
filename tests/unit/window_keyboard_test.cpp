// The keyboard with a preview window: the window's keys and the terminal's both reach the
// program, a window key as the PC would give it, and a read waits for whichever comes.
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <utility>

#include "host/window/window_key_codes.hpp"
#include "host/window/window_keyboard.hpp"

namespace {

using host::window::pc_codes;

SDL_Event text_typed(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    return event;
}

SDL_Event key_pressed(SDL_Keycode key)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    return event;
}

TEST(WindowKeyCodes, CharactersAreTheirCodePage437BytesAndOtherKeysTheirPcCodes)
{
    EXPECT_EQ(pc_codes(text_typed("b")), std::vector<int>{'b'});
    EXPECT_EQ(pc_codes(text_typed("é")), std::vector<int>{0x82});
    EXPECT_EQ(pc_codes(key_pressed(SDLK_RETURN)), std::vector<int>{13});
    EXPECT_EQ(pc_codes(key_pressed(SDLK_ESCAPE)), std::vector<int>{27});
    EXPECT_EQ(pc_codes(key_pressed(SDLK_RIGHT)), (std::vector<int>{0, 77}));
    EXPECT_EQ(pc_codes(key_pressed(SDLK_F7)), (std::vector<int>{0, 65}));
    EXPECT_EQ(pc_codes(key_pressed(SDLK_F12)), (std::vector<int>{0, 134}));
    // Every key without a character is the PC's plain key: no modifier reaches the window's.
    const std::pair<SDL_Keycode, int> plain_keys[] = {
        {SDLK_F1, 59},   {SDLK_F10, 68}, {SDLK_F11, 133},   {SDLK_UP, 72},       {SDLK_DOWN, 80},   {SDLK_LEFT, 75},
        {SDLK_HOME, 71}, {SDLK_END, 79}, {SDLK_PAGEUP, 73}, {SDLK_PAGEDOWN, 81}, {SDLK_INSERT, 82}, {SDLK_DELETE, 83},
    };
    for (const auto& [key, scan] : plain_keys) {
        EXPECT_EQ(pc_codes(key_pressed(key)), (std::vector<int>{0, scan})) << SDL_GetKeyName(key);
    }
    EXPECT_EQ(pc_codes(key_pressed(SDLK_KP_ENTER)), std::vector<int>{13});
    EXPECT_EQ(pc_codes(key_pressed(SDLK_BACKSPACE)), std::vector<int>{8});
    EXPECT_EQ(pc_codes(key_pressed(SDLK_TAB)), std::vector<int>{9});
    // A letter's own press gives nothing: its text does, once.
    EXPECT_TRUE(pc_codes(key_pressed(SDLK_b)).empty());
    EXPECT_TRUE(pc_codes(key_pressed(SDLK_LSHIFT)).empty());
}

TEST(WindowKeyboard, TakesTheWindowsKeysAndTheTerminalsAndWaitsForEither)
{
    machine::ScriptedKeyboard terminal;
    host::window::WindowKeys window;
    host::window::WindowKeyboard keyboard(terminal, window);
    EXPECT_FALSE(keyboard.key_waiting());

    terminal.type("t");
    window.push({0, 77});
    EXPECT_TRUE(keyboard.key_waiting());
    EXPECT_EQ(keyboard.read_key(), 0);
    EXPECT_EQ(keyboard.read_key(), 77) << "the two codes of a key stay together";
    EXPECT_EQ(keyboard.read_key(), 't');
    EXPECT_FALSE(keyboard.key_waiting());

    std::thread later([&] { window.push({'x'}); });
    EXPECT_EQ(keyboard.read_key(), 'x') << "a read waits for a key typed into the window";
    later.join();
}

}  // namespace
