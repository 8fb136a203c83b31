// What the commands that talk to the card say when it does not answer.
#pragma once

#include <string_view>

#include "console/console.hpp"
#include "settings/run_state.hpp"
#include "text/translate.hpp"

namespace card {

inline constexpr std::string_view kNoAnswer =
    text::N_("Pas de réponse de la carte au port %d : vérifier l'adresse de base.");

// "Pas de réponse de la carte au port N : vérifier l'adresse de base." on the message line.
void show_no_answer(console::Console& con, const settings::RunState& state);

}  // namespace card
