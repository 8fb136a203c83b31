// What the caption says about the card the program runs on.
#pragma once

#include <string>

#include "app/options.hpp"
#include "machine/grabber/live_source.hpp"
#include "settings/run_state.hpp"

namespace app {

// The simulated card where it answers and with its timing, or the camera that feeds it;
// the real card where the program looks for it now. `live` is the card's camera, if any.
std::string card_caption(const Options& options, const settings::RunState& state, const machine::LiveSource* live);

}  // namespace app
