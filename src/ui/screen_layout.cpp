/*
 * Draws the frame common to the screens and writes text at its fixed places. Titles, labels and
 * status lines go through message, which has each text fitted to its place before printing it. A
 * screen calls screen_title first, since that clears everything, and screen_footer last.
 */
#include "ui/screen_layout.hpp"

#include "console/line_input.hpp"
#include "machine/vga/text_screen.hpp"
#include "ui/message_line.hpp"
#include "ui/screen_text.hpp"

namespace ui {

int field_at(Position at)
{
    auto same = [at](Position p) { return p.x == at.x && p.y == at.y; };
    if (same(kStatusLabel)) {
        // From column 2 this gives 9 cells, columns 2 to 10, which leaves column 11 blank before
        // the message.
        return kMessageLine.x - 1 - at.x;
    }
    if (same(kCommandPrompt)) {
        return kInputLine.x - 1 - at.x;
    }
    return machine::TextScreen::kColumns - (at.x - 1);
}

void message(console::Console& con, Position at, std::string_view text, std::initializer_list<console::Arg> args)
{
    // Messages differ in length and in how far their blanks reach: what an earlier, longer
    // one left on the line goes first, so that no piece of it shows beside this one.
    if (at.x == kMessageLine.x && at.y == kMessageLine.y) {
        clear_message_line(con);
    }
    con.gotoxy(at.x, at.y);
    const std::string cells = placed_cells(text, field_at(at), args);
    // Printed as an argument, so that a percent sign in the finished cells is not read as a
    // conversion.
    con.print("%s", {std::string_view(cells)});
}

void padded_message(console::Console& con, std::string_view text, std::initializer_list<console::Arg> args)
{
    line_message(con, text, args);
}

void blank_input_line(console::Console& con)
{
    con.gotoxy(kInputLine.x, kInputLine.y);
    con.print_blanks(67);
}

int read_key_at_input_line(console::Console& con)
{
    con.gotoxy(kInputLine.x, kInputLine.y);
    return con.getch();
}

void status_lines(console::Console& con, const settings::RunState& state)
{
    message(con, kBaseAddressLine, "Adresse de base %d (DEC)", {static_cast<int>(console::low16(state.data_port))});
    // With 768 the French text ends at column 34, so these blanks reach column 14 of row 3: the
    // directory line, from column 10, must come after.
    con.print_blanks(60);
    message(con, kDirectoryLine, "Repertoire en cours : %s", {std::string_view(state.the_path)});
    con.print_blanks(60);
}

void screen_title(console::Console& con)
{
    con.clrscr();
    message(con, kTitle, kTitleText);
}

void screen_footer(console::Console& con, const settings::RunState& state)
{
    message(con, kStatusLabel, "status :");
    status_lines(con, state);
    // Last, so that the cursor is left after the prompt.
    message(con, kCommandPrompt, "► Commande :");
}

}  // namespace ui
