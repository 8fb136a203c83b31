/*
 * One read from the terminal feeds the decoder when bytes arrive and flushes it on a timeout; any
 * other result leaves a held sequence untouched.
 */
#include "host/terminal/keys/key_reader.hpp"

#include <string>

namespace host::terminal {

Tty::Read KeyReader::fetch(int timeout_ms, std::vector<int>& codes)
{
    std::string bytes;
    Tty::Read result = tty_.read(bytes, decoder_.pending() ? decoder_.wait_ms() : timeout_ms);
    if (result == Tty::Read::bytes) {
        decoder_.feed(bytes, codes);
    } else if (result == Tty::Read::timeout) {
        decoder_.flush(codes);
    }
    return result;
}

}  // namespace host::terminal
