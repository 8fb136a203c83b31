// Builds the machine the command line asks for: the port bus with its devices, the VGA
// adapter and the clock. Fails with a one-line reason before the terminal is taken.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "base/result.hpp"
#include "format/picture_format.hpp"
#include "host/terminal/pictures/picture_presenter.hpp"
#include "host/window/window_thread.hpp"
#include "machine/bus/port_bus.hpp"
#include "machine/clock.hpp"
#include "machine/vga/vga.hpp"

namespace machine {
class LiveSource;
class NativeFrames;
class SimCard;
}  // namespace machine

namespace app {

struct Machine {
    machine::SteadyClock clock;
    machine::Vga vga;
    std::vector<std::unique_ptr<machine::PortDevice>> devices;
    machine::SimCard* sim_card = nullptr;  // one of the devices, when the card is simulated
    machine::LiveSource* live = nullptr;   // the simulated card's source, when it is a camera
    // How long a read-out waits for a frame (frame_wait.hpp).
    machine::Clock::duration frame_wait{};
    machine::PortBus bus;  // last, so that it goes before the devices it points to
};

std::unique_ptr<Machine> build_machine(const Options& options, std::string& error);

// Ends the camera's thread and closes it, putting back what the run changed in it, for a
// way out that ends the process without unwinding (by a signal). Nothing without a camera.
void let_go_of_camera(Machine& m);

// With --pixels=source: the source's own pictures of the frames the card reads out, for U,
// A and -o; null otherwise.
const machine::NativeFrames* native_frames(const Options& options, const Machine& machine);
// Whether `format`'s files hold the pictures the open source says it sends; the reason,
// naming the source, when they do not: said at start, before any frame is read out.
base::Result<void> check_saved_pixels(const Options& options, const Machine& machine, format::PictureFormat format);

// Chooses how the preview is shown; in automatic mode this asks the terminal, so it must
// run before the terminal session is opened. `windows` holds the preview window if asked for.
std::unique_ptr<host::terminal::PicturePresenter>
make_picture_presenter(const Options& options, host::window::WindowThread* windows, std::string& typed_ahead);

}  // namespace app
