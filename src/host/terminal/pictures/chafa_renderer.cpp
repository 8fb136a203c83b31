/*
 * Turns an RGB picture into text made of block symbols and colour sequences. The constructor
 * prepares the terminal description and the symbol map once; render builds a canvas on its first
 * call, keeps it while the columns and rows stay the same, then draws the pixels and prints them.
 * Colour depth and cell size are read only while a canvas is being built, so a kept canvas goes on
 * with the values it was made with.
 */
#include "host/terminal/pictures/chafa_renderer.hpp"

#include <chafa.h>

namespace host::terminal {

struct ChafaRenderer::Objects {
    ChafaTermInfo* term = nullptr;
    ChafaSymbolMap* symbols = nullptr;
    ChafaCanvasConfig* config = nullptr;
    ChafaCanvas* canvas = nullptr;
    int columns = 0;
    int rows = 0;

    // Canvas and config are created and released together, so testing the canvas covers both.
    // Clearing the pointers lets this run again without a second unref.
    void drop_canvas()
    {
        if (canvas != nullptr) {
            chafa_canvas_unref(canvas);
            chafa_canvas_config_unref(config);
            canvas = nullptr;
            config = nullptr;
        }
    }
    ~Objects()
    {
        drop_canvas();
        chafa_symbol_map_unref(symbols);
        chafa_term_info_unref(term);
    }
};

namespace {

ChafaCanvasMode canvas_mode(ColourDepth depth)
{
    switch (depth) {
    case ColourDepth::truecolor:
        return CHAFA_CANVAS_MODE_TRUECOLOR;
    case ColourDepth::indexed256:
        return CHAFA_CANVAS_MODE_INDEXED_256;
    case ColourDepth::indexed16:
        return CHAFA_CANVAS_MODE_INDEXED_16;
    case ColourDepth::indexed8:
        return CHAFA_CANVAS_MODE_INDEXED_8;
    case ColourDepth::none:
        break;
    }
    return CHAFA_CANVAS_MODE_FGBG_BGFG;  // the terminal's own two colours and reverse video
}

}  // namespace

ChafaRenderer::ChafaRenderer(ColourDepth depth, int cell_width, int cell_height)
    : depth_(depth), cell_width_(cell_width), cell_height_(cell_height), chafa_(std::make_unique<Objects>())
{
    // The fallback description knows every sequence chafa can emit; which of them the
    // terminal understands was decided when the mode was chosen.
    chafa_->term = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
    chafa_->symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(
        chafa_->symbols,
        static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_SPACE));
}

// Defaulted here because destroying the owned Objects needs its full definition.
ChafaRenderer::~ChafaRenderer() = default;

std::string ChafaRenderer::render(const std::vector<std::uint8_t>& rgb, int width, int height, int columns, int rows)
{
    if (chafa_->canvas == nullptr || chafa_->columns != columns || chafa_->rows != rows) {
        chafa_->drop_canvas();
        chafa_->config = chafa_canvas_config_new();
        chafa_canvas_config_set_geometry(chafa_->config, columns, rows);
        chafa_canvas_config_set_cell_geometry(chafa_->config, cell_width_, cell_height_);
        chafa_canvas_config_set_canvas_mode(chafa_->config, canvas_mode(depth_));
        chafa_canvas_config_set_dither_mode(chafa_->config, CHAFA_DITHER_MODE_NONE);
        chafa_canvas_config_set_pixel_mode(chafa_->config, CHAFA_PIXEL_MODE_SYMBOLS);
        chafa_canvas_config_set_symbol_map(chafa_->config, chafa_->symbols);
        chafa_->canvas = chafa_canvas_new(chafa_->config);
        chafa_->columns = columns;
        chafa_->rows = rows;
    }
    // The last argument is the bytes per row: rows are packed, three bytes a pixel, so 320 pixels
    // take 960 bytes and rgb must hold width * height * 3.
    chafa_canvas_draw_all_pixels(chafa_->canvas, CHAFA_PIXEL_RGB8, rgb.data(), width, height, width * 3);
    GString* printed = chafa_canvas_print(chafa_->canvas, chafa_->term);
    std::string out(printed->str, printed->len);
    // TRUE frees the characters along with the GString, so they have to be copied out first.
    g_string_free(printed, TRUE);
    return out;
}

}  // namespace host::terminal
