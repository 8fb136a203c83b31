// Shows the mode-13h picture in the user's terminal, in whatever form the terminal can show.
#pragma once

#include <memory>
#include <string>

#include "machine/vga/vga.hpp"

namespace host::terminal {

class PicturePresenter {
public:
    virtual ~PicturePresenter() = default;
    // Draws the whole 320 x 200 picture through the DAC into a terminal of this size.
    virtual void show(const machine::Vga& vga, int columns, int rows) = 0;
    // Removes what show() left on the terminal, before the text screen comes back.
    virtual void wipe() = 0;
    // False when the picture goes elsewhere (a window) and the terminal keeps the text.
    virtual bool in_terminal() const { return true; }
};

// Keeps the picture in the adapter only: for tests, benchmarks and terminals that show none.
class NoPicture final : public PicturePresenter {
public:
    void show(const machine::Vga& /*vga*/, int /*columns*/, int /*rows*/) override {}
    void wipe() override {}
};

}  // namespace host::terminal
