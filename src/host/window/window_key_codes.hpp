// A key pressed in a window as the PC keyboard would give it: a character's code page 437
// byte, or 0 then the scan code for keys without one; nothing for keys that give no code.
#pragma once

#include <SDL.h>
#include <vector>

namespace host::window {

std::vector<int> pc_codes(const SDL_Event& event);

}  // namespace host::window
