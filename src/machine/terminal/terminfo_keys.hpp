// The key sequences the terminal's terminfo description lists, for the key decoder.
#pragma once

#include "machine/terminal/key_decoder.hpp"

namespace machine::terminal {

// Needs the terminal's description loaded (an open session or setupterm).
void add_terminfo_keys(KeyDecoder& decoder);

}  // namespace machine::terminal
