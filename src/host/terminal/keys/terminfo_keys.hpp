// The key sequences the terminal's terminfo description lists, for the key decoder.
#pragma once

#include "host/terminal/keys/key_decoder.hpp"

namespace host::terminal {

// Needs the terminal's description loaded (an open session or setupterm).
void add_terminfo_keys(KeyDecoder& decoder);

}  // namespace host::terminal
