// libFuzzer target: the terminal's bytes to PC keys. Any bytes, with the wait for the
// rest running out where a byte says so, give only PC codes; and whatever an OSC string
// holds short of its terminators, wrapped in one it gives no key at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/terminal/keys/key_decoder.hpp"

namespace {

void check(bool ok)
{
    if (!ok) {
        std::abort();
    }
}

// What ends or breaks an OSC string: ESC, BEL, CAN, SUB and the 8-bit ST (raw or in UTF-8).
bool ends_a_string(unsigned char byte)
{
    return byte == 0x1B || byte == 0x07 || byte == 0x18 || byte == 0x1A || byte == 0x9C;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    host::terminal::KeyDecoder decoder;
    std::vector<int> codes;
    for (std::size_t i = 0; i < size; ++i) {
        // A 0xFF byte stands for a pause: no terminal sends it in UTF-8.
        if (data[i] == 0xFF) {
            decoder.flush(codes);
        } else {
            decoder.feed(data[i], codes);
        }
    }
    decoder.flush(codes);
    for (int code : codes) {
        check(code >= 0 && code <= 255);
    }

    std::string string = "\x1b]";
    for (std::size_t i = 0; i < size; ++i) {
        if (!ends_a_string(data[i])) {
            string += static_cast<char>(data[i]);
        }
    }
    string += '\x07';
    host::terminal::KeyDecoder fresh;
    codes.clear();
    fresh.feed(string, codes);
    fresh.flush(codes);
    check(codes.empty());
    return 0;
}
