// libchafa turning an RGB picture into kitty graphics or Unicode blocks in true colour.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace machine::terminal {

class ChafaRenderer {
public:
    enum class Mode { kitty, blocks };
    ChafaRenderer(Mode mode, int cell_width, int cell_height);
    ~ChafaRenderer();
    ChafaRenderer(const ChafaRenderer&) = delete;
    ChafaRenderer& operator=(const ChafaRenderer&) = delete;

    // The picture (width x height RGB triplets) on a canvas of columns x rows cells.
    std::string render(const std::vector<std::uint8_t>& rgb, int width, int height, int columns, int rows);

private:
    struct Objects;
    Mode mode_;
    int cell_width_;
    int cell_height_;
    std::unique_ptr<Objects> chafa_;
};

}  // namespace machine::terminal
