/*
 * Places the picture on the terminal, encodes it in the form chosen at construction and hands it
 * to the output as one string. show() gets a centred area from place_picture(), has render() fill
 * it and wraps the result in a cursor save and restore.
 */
#include "host/terminal/pictures/terminal_picture.hpp"

#include <unistd.h>

#include "host/terminal/pictures/kitty_encoder.hpp"
#include "host/terminal/pictures/picture_geometry.hpp"
#include "host/terminal/pictures/sixel_encoder.hpp"
#include "machine/write_all.hpp"

namespace host::terminal {
namespace {

// A picture that cannot be written is lost; the screen goes on.
void write_out(std::string_view bytes)
{
    machine::write_all(STDOUT_FILENO, bytes);
}

// The escape sequence takes the row first, the reverse of the parameters; both count from 1, as
// Placement does.
std::string cursor_to(int column, int row)
{
    return "\033[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

// A cell size of 0 becomes 10 x 20, which keeps the 1:2 shape that place_picture() assumes. The
// chafa renderer exists only for blocks, the one form in which render() reaches it.
TerminalPicture::TerminalPicture(PictureForm form, int cell_width, int cell_height, Output output,
                                 std::optional<ColourDepth> colours)
    : form_(form), cell_width_(cell_width > 0 ? cell_width : 10), cell_height_(cell_height > 0 ? cell_height : 20),
      output_(output ? std::move(output) : Output(write_out))
{
    if (form == PictureForm::blocks) {
        chafa_ = std::make_unique<ChafaRenderer>(colours ? *colours : detect_colour_depth(), cell_width_, cell_height_);
    }
}

std::string TerminalPicture::render(const machine::Vga& vga, int columns, int rows)
{
    if (form_ == PictureForm::sixel) {
        // Sixel is sized in pixels, the other forms in cells: an 80 x 25 screen gives 66 x 24
        // cells, so 660 x 480 pixels at 10 x 20.
        return encode_sixel(vga, columns * cell_width_, rows * cell_height_);
    }
    if (form_ == PictureForm::kitty) {
        return kitty_.encode(vga, columns, rows);
    }
    picture_rgb(vga, rgb_);
    return chafa_->render(rgb_, machine::Vga::kWidth, machine::Vga::kHeight, columns, rows);
}

void TerminalPicture::show(const machine::Vga& vga, int columns, int rows)
{
    Placement at = place_picture(columns, rows);
    std::string picture = render(vga, at.columns, at.rows);
    std::string out = "\0337" + cursor_to(at.column, at.row);  // the cursor is put back after
    if (form_ == PictureForm::blocks) {
        // Each row of cells starts again at the picture's column.
        const std::string next_row = "\r\n\033[" + std::to_string(at.column) + "G";
        for (char c : picture) {
            if (c == '\n') {
                out += next_row;
            } else {
                out += c;
            }
        }
    } else {
        out += picture;
    }
    out += "\0338";
    output_(out);
}

// The clear goes past ncurses, which still believes its old contents are shown, so
// Terminal::draw() calls clearok() afterwards.
void TerminalPicture::wipe()
{
    std::string out;
    if (form_ == PictureForm::kitty) {
        out += KittyEncoder::wipe();
    }
    out += "\033[H\033[2J";
    output_(out);
}

}  // namespace host::terminal
