/*
 * Puts the card in normal mode and draws the menu, then runs the command found for each key while
 * running holds, ignoring other keys.
 */
#include "app/main_loop.hpp"

#include "app/command_table.hpp"
#include "machine/bus/card_registers.hpp"
#include "ui/main_screen.hpp"

namespace app {

void start_up(Program& p)
{
    p.bus.out(p.state.cmde_port, machine::card_registers::kNormal);
    p.con.text_mode();
    ui::menu(p.con, p.state);
}

void main_loop(Program& p)
{
    while (p.state.running) {
        if (Command command = find_command(p.con.getch())) {
            command(p);
        }
    }
}

}  // namespace app
