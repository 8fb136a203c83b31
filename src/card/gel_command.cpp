/*
 * Toggles on `state.gel`, which turns true only once freeze() has succeeded: a card that does not
 * answer leaves it false, so the next call tries to freeze again.
 */
#include "card/gel_command.hpp"

#include "card/card_messages.hpp"
#include "ui/screen_layout.hpp"

namespace card {

void gel_command(console::Console& con, settings::RunState& state, CardLink card)
{
    if (!state.gel) {
        if (!freeze(card, state)) {
            show_no_answer(con, state);
            return;
        }
        ui::message(con, ui::kMessageLine, "Image figée  :  G = retour en mode normal.");
        con.print_blanks(3, 6);
        state.gel = true;
        return;
    }
    ui::message(con, ui::kMessageLine, "Mode normal");
    con.print_blanks(52);
    release(card, state);
    state.gel = false;
}

}  // namespace card
