/*
 * Fills the %d of kNoAnswer with the status port that wait_for_status() polls.
 */
#include "card/card_messages.hpp"

#include "ui/screen_layout.hpp"

namespace card {

void show_no_answer(console::Console& con, const settings::RunState& state)
{
    ui::padded_message(con, kNoAnswer, {static_cast<int>(state.ctrl_port)});
}

}  // namespace card
