// framegrab's entry: reads the command line, builds the machine, takes the terminal and
// runs the main loop; hands the terminal back on every way out. With -o, the headless
// capture runs instead.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/caption_setup.hpp"
#include "app/capture_progress.hpp"
#include "app/headless_capture.hpp"
#include "app/listing.hpp"
#include "app/machine_setup.hpp"
#include "app/main_loop.hpp"
#include "app/options.hpp"
#include "app/standard_descriptors.hpp"
#include "app/web_setup.hpp"
#include "app/window_setup.hpp"
#include "host/caption/caption_tracker.hpp"
#include "host/signals/stop_signals.hpp"
#include "host/terminal/screen/caption_line.hpp"
#include "host/terminal/screen/terminal.hpp"
#include "host/terminal/session/terminal_session.hpp"
#include "machine/grabber/sim_card.hpp"
#include "machine/work_report.hpp"
#include "text/catalogue.hpp"
#include "text/format.hpp"
#include "text/translate.hpp"

namespace {

// A bad command line is the user's to fix; an unusable machine is the host's.
constexpr int kMachineError = 1;
constexpr int kUsageError = 2;

int run(const app::Options& options)
{
    std::string error;
    auto machine = app::build_machine(options, error);
    if (!machine) {
        std::cerr << "framegrab: " << error << '\n';
        return kMachineError;
    }
    const format::PictureFormat saved_in = options.format.value_or(format::PictureFormat::pcx);
    if (base::Result<void> holds = app::check_saved_pixels(options, *machine, saved_in); !holds) {
        std::cerr << "framegrab: " << holds.error().reason << '\n';
        return kMachineError;
    }
    // Before the terminal is taken, so that a missing display is said plainly on stderr.
    auto windows = app::open_windows(options, *machine, error);
    if (!windows && !error.empty()) {
        std::cerr << "framegrab: " << error << '\n';
        return kMachineError;
    }
    auto web =
        app::start_web(options, machine->sim_card != nullptr ? &machine->sim_card->video_output() : nullptr, error);
    if (!web && !error.empty()) {
        std::cerr << "framegrab: " << error << '\n';
        return kMachineError;
    }
    host::install_stop_handlers();
    host::terminal::ensure_utf8_locale();
    if (!host::terminal::TerminalSession::usable(error)) {
        std::cerr << "framegrab: " << text::format(text::tr("no usable terminal: %s"), {error}) << '\n';
        return kMachineError;
    }
    std::string typed_ahead;  // keys typed while the terminal was asked what it shows
    auto picture = app::make_picture_presenter(options, windows.get(), typed_ahead);
    auto session = host::terminal::TerminalSession::open(error);
    if (!session) {
        std::cerr << "framegrab: " << text::format(text::tr("no usable terminal: %s"), {error}) << '\n';
        return kMachineError;
    }
    host::terminal::Terminal terminal(machine->vga, std::move(picture), machine->clock, typed_ahead);
    app::ProgramKeyboard keyboard(terminal, windows.get(), options);
    console::Console con(machine->vga, keyboard.keyboard(), terminal);
    settings::RunState state;
    frame::Frame frame;
    machine::DriveMap drives(options.drives);
    host::terminal::CaptionLine caption_line;
    host::caption::CaptionTracker caption(
        machine->clock, caption_line, [&] { return app::card_caption(options, state, machine->live); },
        host::terminal::CaptionLine::width);
    terminal.while_waiting([&caption] { caption.refresh(); });
    machine::WorkReportFanOut reports;  // the caption, and the web server's page
    reports.add(caption);
    if (web) {
        reports.add(web->report());
    }
    app::Program program{con,    state,   frame,    machine->bus,       machine->vga, machine->clock,
                         drives, reports, saved_in, machine->frame_wait};
    program.native = app::native_frames(options, *machine);
    program.camera = machine->live;
    if (windows) {
        program.monitor_asked = [&windows] { windows->reopen_monitor(); };
    }
    try {
        app::start_up(program);
        caption.start();
        app::main_loop(program);
    } catch (const machine::Stopped& stop) {
        // The camera first, which needs no terminal: a terminal whose output is held may
        // keep this thread from going further.
        app::let_go_of_camera(*machine);
        // The title goes back with the rest of the terminal, in the one hand-back a stop
        // makes, which the watchdog may be making already.
        session->hand_back_for_stop();
        host::reraise(stop.signal);
    }
    return 0;
}

// --help and --version: a text that did not reach stdout (a full disk, a closed pipe) is a
// failure to say, as GNU tools do, not a success.
int answer(const std::string& text)
{
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        const int error = errno;
        const std::string said = text::format(text::tr("write error: %s"), {std::strerror(error)});
        std::fprintf(stderr, "framegrab: %s\n", said.c_str());
        return kMachineError;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Before anything is opened, so that no file takes a standard stream's number.
    const app::ClosedAtStart closed = app::open_closed_standard_descriptors();
    // Then, so that even a bad command line is answered in the operator's language.
    text::use_catalogues(text::catalogues_beside_program());
    std::vector<std::string> args(argv + 1, argv + argc);
    app::ParsedCommandLine parsed = app::parse_command_line(args);
    switch (parsed.action) {
    case app::ParsedCommandLine::Action::help:
        return answer(app::usage_text());
    case app::ParsedCommandLine::Action::version:
        return answer(app::version_text());
    case app::ParsedCommandLine::Action::error:
        std::cerr << "framegrab: " << parsed.error << '\n';
        return kUsageError;
    case app::ParsedCommandLine::Action::run:
        break;
    }
    if (parsed.options.listing != app::Listing::none) {
        return app::run_listing(parsed.options);
    }
    // -o: frames straight to files, with no terminal and no screen.
    if (parsed.options.output) {
        std::string error;
        auto web = app::start_web(parsed.options, nullptr, error);
        if (!web && !error.empty()) {
            std::cerr << "framegrab: " << app::CaptureProgress::failure(error, 0) << '\n';
            return kMachineError;
        }
        return app::run_headless(parsed.options, web ? web->report() : machine::no_work_report(),
                                 closed.output ? -1 : STDOUT_FILENO);
    }
    return run(parsed.options);
}
