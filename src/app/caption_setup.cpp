/*
 * Picks the caption's parts: the real card with the data port from the run state, a simulated one
 * with the base from the options and its camera or timing.
 */
#include "app/caption_setup.hpp"

#include "host/caption/caption_text.hpp"
#include "text/translate.hpp"

namespace app {

std::string card_caption(const Options& options, const settings::RunState& state, const machine::LiveSource* live)
{
    if (options.card == CardKind::isa) {
        return host::caption::card_text(false, static_cast<std::uint16_t>(state.data_port), {});
    }
    // A camera's status replaces the timing caption.
    if (live != nullptr) {
        return host::caption::card_text(true, options.sim_base,
                                        host::caption::camera_text(live->status(), options.trigger));
    }
    return host::caption::card_text(true, options.sim_base, text::tr(timing_row(options.timing).caption));
}

}  // namespace app
