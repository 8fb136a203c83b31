#include "host/window/window_thread.hpp"

#include <SDL.h>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>

#include "host/window/control_monitor.hpp"
#include "host/window/preview_window.hpp"
#include "host/window/window_key_codes.hpp"
#include "machine/keyboard.hpp"
#include "machine/worker_thread.hpp"
#include "text/format.hpp"
#include "text/translate.hpp"

namespace host::window {
namespace {

// How long the loop waits for an event before it looks at the signal again: well under a
// video frame.
constexpr int kEventWaitMs = 5;

bool is_set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Only the desktop's own display will do: SDL's console and off-screen drivers would
// "open" a window that nobody sees.
std::string desktop_drivers()
{
    std::string drivers;
    if (is_set("WAYLAND_DISPLAY")) {
        drivers = "wayland";
    }
    if (is_set("DISPLAY")) {
        drivers += drivers.empty() ? "x11" : ",x11";
    }
    return drivers;
}

}  // namespace

struct WindowThread::Inside {
    Inside(Wanted wanted, std::string drivers) : wanted(wanted), drivers(std::move(drivers)) {}

    // The thread's body: SDL is set up, used and shut down on this thread only.
    void run(std::promise<std::string> started)
    {
        std::string error;
        if (!set_up(error)) {
            tear_down();
            started.set_value(text::format(text::tr("no display for a window: %s"), {error}));
            return;
        }
        started.set_value({});
        while (!stop.load()) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, kEventWaitMs) != 0) {
                handle(event);
                while (SDL_PollEvent(&event) != 0) {
                    handle(event);
                }
            }
            if (monitor) {
                if (reopen.exchange(false)) {
                    monitor->reopen();
                }
                monitor->update();
            }
            if (preview) {
                preview->update();
            }
        }
        tear_down();
    }

    bool set_up(std::string& error)
    {
        // The program has its own handlers for Ctrl-C and the stop signals.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        // The software renderer draws into the window's own X11 or Wayland surface; no GL
        // driver is loaded behind it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return false;
        }
        if (wanted.monitor != nullptr) {
            monitor.emplace(*wanted.monitor);
            if (!monitor->open(error)) {
                return false;
            }
        }
        if (wanted.preview) {
            preview.emplace(mailbox);
            if (!preview->open(error)) {
                return false;
            }
        }
        return true;
    }

    void tear_down()
    {
        monitor.reset();
        preview.reset();
        SDL_Quit();  // also after a failed SDL_Init, which leaves hints and its bus connection behind
    }

    void handle(const SDL_Event& event)
    {
        if (event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT) {
            // The preview's keys are the program's; the monitor's are nobody's.
            const std::uint32_t window = event.type == SDL_KEYDOWN ? event.key.windowID : event.text.windowID;
            if (preview && preview->is_open() && window == preview->window_id()) {
                keys.push(pc_codes(event));
            }
            return;
        }
        if (event.type != SDL_WINDOWEVENT) {
            return;  // SDL_QUIT after the last window is no reason to stop
        }
        bool is_monitor = monitor && monitor->is_open() && event.window.windowID == monitor->window_id();
        bool is_preview = preview && preview->is_open() && event.window.windowID == preview->window_id();
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            if (is_monitor) {
                monitor->close();
            } else if (is_preview) {
                preview->hide();
                keys.push({machine::key::escape});
            }
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
            if (is_monitor) {
                monitor->redraw_next();
            } else if (is_preview) {
                preview->redraw_next();
            }
            break;
        default:
            break;
        }
    }

    Wanted wanted;
    std::string drivers;
    std::atomic<bool> stop{false};
    std::atomic<bool> reopen{false};
    WindowKeys keys;
    PreviewMailbox mailbox;
    std::optional<ControlMonitor> monitor;
    std::optional<PreviewWindow> preview;
    std::thread thread;
};

std::unique_ptr<WindowThread> WindowThread::start(Wanted wanted, std::string& error)
{
    std::string drivers = desktop_drivers();
    if (drivers.empty()) {
        error = text::tr("no display for a window: neither DISPLAY nor WAYLAND_DISPLAY is set");
        return nullptr;
    }
    auto inside = std::make_unique<Inside>(wanted, std::move(drivers));
    std::promise<std::string> started;
    std::future<std::string> outcome = started.get_future();
    inside->thread = machine::start_worker(&Inside::run, inside.get(), std::move(started));
    error = outcome.get();
    if (!error.empty()) {
        inside->thread.join();
        return nullptr;
    }
    return std::unique_ptr<WindowThread>(new WindowThread(std::move(inside)));
}

WindowThread::WindowThread(std::unique_ptr<Inside> inside) : inside_(std::move(inside)) {}

WindowThread::~WindowThread()
{
    inside_->stop.store(true);
    inside_->thread.join();
}

void WindowThread::show_preview(const machine::Vga& vga)
{
    inside_->mailbox.post(vga);
}

void WindowThread::hide_preview()
{
    inside_->mailbox.post_hidden();
}

WindowKeys& WindowThread::preview_keys()
{
    return inside_->keys;
}

void WindowThread::reopen_monitor()
{
    inside_->reopen.store(true);
}

}  // namespace host::window
