// The keys from a terminal: what it sends read as it comes, a held sequence given its
// short wait for the rest, the codes of the keys completed.
#pragma once

#include <vector>

#include "host/terminal/keys/key_decoder.hpp"
#include "host/terminal/tty.hpp"

namespace host::terminal {

class KeyReader {
public:
    explicit KeyReader(Tty& tty) : tty_(tty) {}

    KeyDecoder& decoder() { return decoder_; }

    // Waits at most timeout_ms for the terminal (less while a sequence is held: the
    // rest comes at once, or what is held is a key itself) and appends the codes of the
    // keys it completed to `codes`. Says how the wait ended.
    Tty::Read fetch(int timeout_ms, std::vector<int>& codes);

private:
    Tty& tty_;
    KeyDecoder decoder_;
};

}  // namespace host::terminal
