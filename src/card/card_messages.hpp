// What the commands that talk to the card say when it does not answer.
#pragma once

#include "console/console.hpp"
#include "settings/run_state.hpp"

namespace card {

// "Pas de réponse de la carte au port N : vérifier l'adresse de base." on the message line.
void show_no_answer(console::Console& con, const settings::RunState& state);

}  // namespace card
