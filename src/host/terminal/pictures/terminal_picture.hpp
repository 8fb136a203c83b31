// The mode-13h picture in the user's terminal: sixel (our own encoder, pixel-exact), kitty
// graphics (the picture itself, scaled by the terminal) or Unicode blocks through libchafa
// at the terminal's colour depth.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/pictures/chafa_renderer.hpp"
#include "host/terminal/pictures/colour_depth.hpp"
#include "host/terminal/pictures/kitty_encoder.hpp"
#include "host/terminal/pictures/picture_presenter.hpp"

namespace host::terminal {

enum class PictureForm { sixel, kitty, blocks };

class TerminalPicture final : public PicturePresenter {
public:
    using Output = std::function<void(std::string_view)>;

    // `cell_width` and `cell_height`: the terminal's cell size in pixels (0 when unknown).
    // The picture goes to standard output unless `output` is given. Blocks use `colours`,
    // or what the terminal shows when not given (found before the session opens).
    TerminalPicture(PictureForm form, int cell_width, int cell_height, Output output = {},
                    std::optional<ColourDepth> colours = {});

    void show(const machine::Vga& vga, int columns, int rows) override;
    void wipe() override;

    // What the terminal receives for the picture on a canvas of this many cells.
    std::string render(const machine::Vga& vga, int columns, int rows);

private:
    PictureForm form_;
    int cell_width_;
    int cell_height_;
    Output output_;
    std::unique_ptr<ChafaRenderer> chafa_;  // for blocks
    KittyEncoder kitty_;
    std::vector<std::uint8_t> rgb_;
};

}  // namespace host::terminal
