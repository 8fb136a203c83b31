#include "app/main_loop.hpp"

#include <cctype>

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
        const int key = p.con.getch();
        if (Command command = find_command(key)) {
            // The key names the command for whoever watches: 'a' and 'A' are one command.
            p.report.command_started(static_cast<char>(std::toupper(key)));
            command(p);
            p.report.command_ended();
        }
    }
}

}  // namespace app
