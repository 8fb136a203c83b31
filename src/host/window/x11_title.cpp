/*
 * Writes a window's title and icon title straight into its X11 properties as UTF-8, and leaves
 * null windows and other video drivers alone.
 */
#include "host/window/x11_title.hpp"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstring>
#include <initializer_list>

namespace host::window {

void set_utf8_title(SDL_Window* window, const char* title)
{
    SDL_SysWMinfo info;
    // SDL refuses the query unless the version is filled in first.
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const auto* text = reinterpret_cast<const unsigned char*>(title);
    const int length = static_cast<int>(std::strlen(title));
    for (Atom name : {XInternAtom(display, "_NET_WM_NAME", False), static_cast<Atom>(XA_WM_NAME),
                      XInternAtom(display, "_NET_WM_ICON_NAME", False), static_cast<Atom>(XA_WM_ICON_NAME)}) {
        // With format 8 the length counts bytes, without the closing zero.
        XChangeProperty(display, xwindow, name, utf8, 8, PropModeReplace, text, length);
    }
    // Xlib buffers requests; without the flush the title could wait.
    XFlush(display);
}

}  // namespace host::window
