// The control monitor: the simulated card's video output in a window of its own, redrawn
// whenever the signal changes, titled after whether the card holds a frozen frame.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/window/sdl_window.hpp"
#include "machine/grabber/video_output.hpp"
#include "text/translate.hpp"

namespace host::window {

inline constexpr std::string_view kMonitorLiveTitle = text::N_("framegrab — moniteur de contrôle — live");
inline constexpr std::string_view kMonitorFrozenTitle = text::N_("framegrab — moniteur de contrôle — figée");

class ControlMonitor {
public:
    explicit ControlMonitor(const machine::VideoOutput& output);

    bool open(std::string& error);
    // The operator closed it: only the monitor goes, the program runs on. The window is
    // hidden for good rather than destroyed: SDL still speaks to a window it has destroyed
    // while the program runs, which Xlib punishes by ending the process.
    void close()
    {
        window_.hide();
        closed_ = true;
    }
    // Shows the closed monitor again, with the picture of the moment.
    void reopen()
    {
        if (closed_ && window_.is_open()) {
            window_.show();
            closed_ = false;
            stale_ = true;
        }
    }
    bool is_open() const { return window_.is_open() && !closed_; }
    std::uint32_t window_id() const { return window_.id(); }

    // Called on every turn of the window thread's loop; draws only what changed.
    void update();
    void redraw_next() { stale_ = true; }

private:
    const machine::VideoOutput& output_;
    SdlWindow window_;
    machine::VideoOutput::Picture shown_{};
    bool stale_ = true;
    bool closed_ = false;
    bool frozen_title_ = false;
    std::vector<std::uint8_t> grey_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace host::window
