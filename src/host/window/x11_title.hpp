// A window's title on X11 as window managers read it today: _NET_WM_NAME, and WM_NAME too,
// both UTF8_STRING, whatever the locale says. SDL sets them through the locale, which
// gives a Latin-1 WM_NAME holding UTF-8 bytes and no _NET_WM_NAME before it says UTF-8.
#pragma once

#include <SDL.h>

namespace host::window {

// Does nothing on other video drivers (Wayland takes UTF-8 titles as they are).
void set_utf8_title(SDL_Window* window, const char* title);

}  // namespace host::window
