// G: freezes the card's picture on its control monitor, or releases it.
#pragma once

#include "card/card.hpp"
#include "console/console.hpp"
#include "settings/run_state.hpp"

namespace card {

void gel_command(console::Console& con, settings::RunState& state, CardLink card);

}  // namespace card
