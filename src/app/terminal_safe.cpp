/*
 * Copies a text one UTF-8 character at a time, escaping the bytes of those a terminal must not
 * receive.
 */
#include "app/terminal_safe.hpp"

#include <cstdio>

#include "app/utf8_check.hpp"

namespace app {
namespace {

bool is_control(char32_t code)
{
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

}  // namespace

std::string terminal_safe(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        std::size_t length = utf8_length(text);
        // The length is tested first, since utf8_code needs a well-formed character.
        const bool shown = length != 0 && !is_control(utf8_code(text, length));
        // A stray byte is taken alone, so the loop advances and decoding resumes at the next byte.
        length = length == 0 ? 1 : length;
        if (shown) {
            out.append(text.substr(0, length));
        } else {
            for (std::size_t i = 0; i < length; ++i) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(text[i]));
                out += escaped;
            }
        }
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace app
