// libchafa turning an RGB picture into Unicode blocks at the terminal's colour depth.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/terminal/pictures/colour_depth.hpp"

namespace host::terminal {

class ChafaRenderer {
public:
    ChafaRenderer(ColourDepth depth, int cell_width, int cell_height);
    ~ChafaRenderer();
    ChafaRenderer(const ChafaRenderer&) = delete;
    ChafaRenderer& operator=(const ChafaRenderer&) = delete;

    // The picture (width x height RGB triplets) on a canvas of columns x rows cells.
    std::string render(const std::vector<std::uint8_t>& rgb, int width, int height, int columns, int rows);

private:
    struct Objects;
    ColourDepth depth_;
    int cell_width_;
    int cell_height_;
    std::unique_ptr<Objects> chafa_;
};

}  // namespace host::terminal
