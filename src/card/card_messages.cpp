#include "card/card_messages.hpp"

#include "machine/stop.hpp"
#include "ui/screen_layout.hpp"

namespace card {

void show_no_answer(console::Console& con, const settings::RunState& state)
{
    // A wait that a stop signal ended is no card that did not answer: the stop goes on to main.
    machine::check_stop();
    ui::padded_message(con, kNoAnswer, {static_cast<int>(state.ctrl_port)});
}

}  // namespace card
