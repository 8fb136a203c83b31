// The thread that owns SDL and every window on it, the control monitor and the preview, so
// that neither ever waits on the program's thread nor slows it.
#pragma once

#include <memory>
#include <string>

#include "host/window/window_keys.hpp"
#include "machine/grabber/video_output.hpp"
#include "machine/vga/vga.hpp"

namespace host::window {

class WindowThread {
public:
    struct Wanted {
        const machine::VideoOutput* monitor = nullptr;  // the control monitor of this output
        bool preview = false;                           // a window for the mode-13h picture
    };

    // Opens the windows asked for before it returns. Null with a one-line reason when there
    // is no display to open them on. The output must outlive the thread.
    static std::unique_ptr<WindowThread> start(Wanted wanted, std::string& error);

    // The preview, from the program's thread: a copy is taken now and drawn on the window's.
    void show_preview(const machine::Vga& vga);
    void hide_preview();
    // The keys typed into the preview window; closing it counts as Escape, a key that ends
    // a preview and is no command.
    WindowKeys& preview_keys();
    // G: the operator acts on the control monitor, which comes back if it was closed.
    void reopen_monitor();

    ~WindowThread();
    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    struct Inside;

private:
    explicit WindowThread(std::unique_ptr<Inside> inside);
    std::unique_ptr<Inside> inside_;
};

}  // namespace host::window
