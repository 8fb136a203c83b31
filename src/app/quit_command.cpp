/*
 * Asks its question over a cleared screen, so a refusal has to draw the menu again; the other path
 * only clears `running` and draws nothing more.
 */
#include "app/quit_command.hpp"

#include "ui/main_screen.hpp"
#include "ui/screen_layout.hpp"

namespace app {

void quit_command(Program& p)
{
    p.con.clrscr();
    ui::blank_input_line(p.con);
    ui::message(p.con, {12, 10}, "Désirez vous quitter le logiciel d'acquisition [y/n] ?");
    p.con.print_blanks(13);
    p.state.confirm = ui::read_key_at_input_line(p.con);
    if (p.state.confirm == 'n') {
        p.con.discard_pending_input();
        ui::menu(p.con, p.state);
        return;
    }
    p.state.running = false;
}

}  // namespace app
