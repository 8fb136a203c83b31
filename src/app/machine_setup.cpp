/*
 * Assembles the machine around its port bus, with either real host ports or a simulated card fed
 * by an opened source, and answers later questions about it. Devices are owned by the machine's
 * list, while the bus, sim_card and live refer to them without owning. The later functions rely on
 * those two pointers: live is null without a camera, sim_card without a simulated card. The choice
 * of preview is separate and may talk to the terminal.
 */
#include "app/machine_setup.hpp"

#include <iostream>

#include "app/frame_wait.hpp"
#include "app/source_setup.hpp"
#include "app/window_setup.hpp"
#include "host/ports/host_ports.hpp"
#include "host/ports/privileges.hpp"
#include "host/terminal/pictures/picture_form_detection.hpp"
#include "host/terminal/pictures/terminal_picture.hpp"
#include "machine/grabber/live_source.hpp"
#include "machine/grabber/sim_card.hpp"

namespace app {
namespace {

bool add_simulated_card(Machine& m, const Options& options, std::string& error)
{
    // Before the terminal is taken: a wait at the start is said on stderr, -q apart. What
    // it holds is its own, as the opening may go on alone after a stop.
    std::function<void(const std::string&)> notice;
    // The notice stays empty only when -o and -q come together; quiet alone does not silence it.
    if (!(options.output && options.quiet)) {
        notice = [source = options.source](const std::string& text) {
            std::cerr << "framegrab: " << source << ": " << text << '\n';
        };
    }
    const CameraRequest camera{options.trigger, !options.metadata.empty()};
    auto source = open_source(options.source, timing_row(options.timing).video, m.clock, camera, options.ca_file,
                              native_wanted(options), notice);
    if (!source) {
        error = source.error().reason;
        return false;
    }
    // Taken before the source is moved into the card, since the moved-from pointer would be null.
    // The object itself stays where it is, so live remains valid for as long as the card does; a
    // source of another type gives null.
    m.live = dynamic_cast<machine::LiveSource*>(source->get());
    machine::SimCard::Config config{options.sim_base, timing_row(options.timing).video, options.sim_fail_after};
    auto card = std::make_unique<machine::SimCard>(config, std::move(*source), m.clock);
    card->attach(m.bus);
    // The plain pointer is kept before ownership passes to the device list, as card is empty after
    // the move.
    m.sim_card = card.get();
    m.devices.push_back(std::move(card));
    return true;
}

bool add_host_ports(Machine& m, std::string& error)
{
    auto ports = std::make_unique<host::HostPorts>(host::make_linux_port_io());
    // The ports are opened while the process still has the rights it started with, because
    // drop_root below gives them up. A failure in either step makes build_machine return null.
    if (!ports->open(error)) {
        return false;
    }
    ports->attach(m.bus);
    m.devices.push_back(std::move(ports));
    // The ports stay granted; nothing else needs root.
    return host::drop_root(host::process_credentials(), error);
}

}  // namespace

std::unique_ptr<Machine> build_machine(const Options& options, std::string& error)
{
    auto m = std::make_unique<Machine>();
    m->vga.attach(m->bus);
    bool ok = options.card == CardKind::isa ? add_host_ports(*m, error) : add_simulated_card(*m, options, error);
    if (!ok) {
        return nullptr;
    }
    // Null tells frame_wait that there is no camera, so the default pace made here is never handed
    // on.
    const machine::CameraPace pace = m->live != nullptr ? m->live->status().pace : machine::CameraPace{};
    m->frame_wait = frame_wait(options.timeout, m->live != nullptr ? &pace : nullptr);
    return m;
}

void let_go_of_camera(Machine& m)
{
    if (m.live != nullptr) {
        m.live->stop();
    }
}

const machine::NativeFrames* native_frames(const Options& options, const Machine& machine)
{
    return native_wanted(options) ? machine.sim_card : nullptr;
}

base::Result<void> check_saved_pixels(const Options& options, const Machine& machine, format::PictureFormat format)
{
    const machine::NativeFrames* native = native_frames(options, machine);
    if (native == nullptr) {
        return {};
    }
    // The check needs the layouts of a source that is already open, so it comes after
    // build_machine. Without native frames there is nothing to compare and the format passes.
    if (base::Result<void> holds = format::check_layouts(format, native->native_layouts()); !holds) {
        return base::Failure{options.source + ": " + holds.error().reason};
    }
    return {};
}

std::unique_ptr<host::terminal::PicturePresenter>
make_picture_presenter(const Options& options, host::window::WindowThread* windows, std::string& typed_ahead)
{
    // Emptied first, so that on return it holds only what was gathered during this call; the
    // caller passes it on to the terminal as typed keys.
    typed_ahead.clear();
    namespace term = host::terminal;
    std::optional<term::PictureForm> form;
    switch (options.preview) {
    case PreviewForm::none:
        return std::make_unique<term::NoPicture>();
    case PreviewForm::window:
        // A window preview without a window thread falls back to showing no picture.
        if (windows != nullptr) {
            return std::make_unique<WindowPicture>(*windows);
        }
        return std::make_unique<term::NoPicture>();
    case PreviewForm::sixel:
        form = term::PictureForm::sixel;
        break;
    case PreviewForm::kitty:
        form = term::PictureForm::kitty;
        break;
    case PreviewForm::blocks:
        form = term::PictureForm::blocks;
        break;
    case PreviewForm::automatic:
        // The environment is tried first, and the terminal is asked only when that settles
        // nothing, as asking may pick up keys typed meanwhile. A terminal that does not answer for
        // sixel gets blocks.
        form = term::form_from_environment();
        if (!form) {
            form = term::terminal_answers_sixel(typed_ahead) ? term::PictureForm::sixel : term::PictureForm::blocks;
        }
        break;
    }
    int cell_width = 0;
    int cell_height = 0;
    term::cell_size(cell_width, cell_height);
    // The form is set by now: the none and window cases have returned, and each of the others
    // assigns one.
    return std::make_unique<term::TerminalPicture>(*form, cell_width, cell_height);
}

}  // namespace app
