/*
 * Builds the caption's card text: the real card shows the port the run state holds at the call,
 * with no timing text, while the simulated one shows the base and timing from the options.
 */
#include "app/caption_setup.hpp"

#include "host/caption/caption_text.hpp"

namespace app {
namespace {

const char* timing_text(Timing timing)
{
    switch (timing) {
    case Timing::ntsc:
        return "NTSC 29,97 images/s";
    case Timing::instant:
        return "sans attente vidéo";
    case Timing::pal:
        break;
    }
    return "PAL 25 images/s";
}

}  // namespace

std::string card_caption(const Options& options, const settings::RunState& state)
{
    if (options.card == CardKind::isa) {
        return host::caption::card_text(false, static_cast<std::uint16_t>(state.data_port), {});
    }
    return host::caption::card_text(true, options.sim_base, timing_text(options.timing));
}

}  // namespace app
