// What the caption says about the card the program runs on.
#pragma once

#include <string>

#include "app/options.hpp"
#include "settings/run_state.hpp"

namespace app {

// The simulated card where it answers and with its timing; the real card where the
// program looks for it now.
std::string card_caption(const Options& options, const settings::RunState& state);

}  // namespace app
