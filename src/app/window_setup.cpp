/*
 * Turns the options into a window request, and joins the preview window's keys to the terminal's
 * when that window was asked for and opened.
 */
#include "app/window_setup.hpp"

#include "machine/grabber/sim_card.hpp"

namespace app {

std::unique_ptr<host::window::WindowThread> open_windows(const Options& options, const Machine& m, std::string& error)
{
    host::window::WindowThread::Wanted wanted;
    // The monitor shows the simulated card's video output; without that card the request drops
    // out, and `error` stays untouched if no preview is wanted either.
    if (options.monitor == MonitorKind::window && m.sim_card != nullptr) {
        wanted.monitor = &m.sim_card->video_output();
    }
    wanted.preview = options.preview == PreviewForm::window;
    if (wanted.monitor == nullptr && !wanted.preview) {
        return nullptr;
    }
    return host::window::WindowThread::start(wanted, error);
}

ProgramKeyboard::ProgramKeyboard(machine::Keyboard& terminal, host::window::WindowThread* windows,
                                 const Options& options)
    : terminal_(terminal)
{
    if (windows != nullptr && options.preview == PreviewForm::window) {
        merged_.emplace(terminal, windows->preview_keys());
    }
}

}  // namespace app
