// Test tool: draws a 512 x 256 frame (raw grey bytes on standard input) as the preview
// does, and writes what the picture presenter would send to the terminal.
//   preview_render sixel|kitty|blocks COLUMNS ROWS CELL_WIDTH CELL_HEIGHT < frame.raw
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

#include "frame/frame.hpp"
#include "host/terminal/pictures/terminal_picture.hpp"
#include "machine/bus/port_bus.hpp"
#include "machine/vga/vga.hpp"
#include "preview/vga_preview.hpp"

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: preview_render sixel|kitty|blocks COLUMNS ROWS CELL_WIDTH CELL_HEIGHT\n");
        return 2;
    }
    std::string form_name = argv[1];
    auto form = form_name == "sixel"   ? host::terminal::PictureForm::sixel
                : form_name == "kitty" ? host::terminal::PictureForm::kitty
                                       : host::terminal::PictureForm::blocks;
    std::string input((std::istreambuf_iterator<char>(std::cin)), {});
    if (input.size() != 2 * frame::kHalfBytes) {
        std::fprintf(stderr, "preview_render: need %zu bytes\n", 2 * frame::kHalfBytes);
        return 2;
    }
    frame::Frame frame;
    std::copy_n(input.begin(), frame::kHalfBytes, frame.imagehi.begin());
    std::copy_n(input.begin() + frame::kHalfBytes, frame::kHalfBytes, frame.imagelow.begin());
    machine::Vga vga;
    machine::PortBus bus;
    vga.attach(bus);
    preview::configdisplay(vga, bus);
    preview::display(vga.framebuffer(), frame.low(), frame.hi());
    host::terminal::TerminalPicture presenter(form, std::atoi(argv[4]), std::atoi(argv[5]));
    std::string out = presenter.render(vga, std::atoi(argv[2]), std::atoi(argv[3]));
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
