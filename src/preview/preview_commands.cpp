#include "preview/preview_commands.hpp"

#include <cstdint>

#include "card/card_messages.hpp"
#include "preview/vga_preview.hpp"
#include "ui/main_screen.hpp"
#include "ui/screen_layout.hpp"

namespace preview {
namespace {

// Every preview ends here, and so does its part of the caption.
void back_to_main_screen(PreviewContext c)
{
    c.con.text_mode();
    ui::menu(c.con, c.state);
    c.report.preview_ended();
}

void show_no_answer(PreviewContext c)
{
    back_to_main_screen(c);
    card::show_no_answer(c.con, c.state);
}

}  // namespace

void single_frame_command(PreviewContext c)
{
    configdisplay(c.vga, c.card.bus);
    if (!card::lecture_sram(c.card, c.state, c.frame.low(), c.frame.hi())) {
        show_no_answer(c);
        return;
    }
    display(c.vga.framebuffer(), c.frame.low(), c.frame.hi());
    c.con.getch();  // one code: an extended key's second code goes to the main loop
    back_to_main_screen(c);
    ui::message(c.con, ui::kMessageLine, "Visualisation terminée.");
    c.con.print_blanks(3, 6);
    c.con.print_blanks(5, 4);
    c.con.print_blanks(5, 1);
}

long continuous_command(PreviewContext c)
{
    long shown = 0;
    c.state.nb_bcle = 0;
    c.con.discard_pending_input();
    configdisplay(c.vga, c.card.bus);
    do {
        if (!card::lecture_sram(c.card, c.state, c.frame.low(), c.frame.hi())) {
            show_no_answer(c);
            return shown;
        }
        display(c.vga.framebuffer(), c.frame.low(), c.frame.hi());
        c.report.frame_shown();
        ++shown;
        // A 16-bit counter: past 32767 it wraps to negative numbers, and the message and a
        // following A's proposed count show the same wrapped value.
        c.state.nb_bcle = static_cast<std::int16_t>(static_cast<std::uint16_t>(c.state.nb_bcle) + 1U);
    } while (!c.con.kbhit());  // the key is left for the main loop
    back_to_main_screen(c);
    ui::message(c.con, ui::kMessageLine, "Visualisation de %d images terminée.", {static_cast<int>(c.state.nb_bcle)});
    c.con.print_blanks(3, 6);
    c.con.print_blanks(5);
    return shown;
}

}  // namespace preview
