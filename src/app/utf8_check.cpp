/*
 * Recognises the character a text starts with: the lead byte gives a length, the bytes after it
 * are checked, and the decoded code point settles the rest.
 */
#include "app/utf8_check.hpp"

namespace app {
namespace {

bool continues(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80;
}

}  // namespace

char32_t utf8_code(std::string_view text, std::size_t length)
{
    // Indexed by length: the lead byte's payload bits. E2 82 AC gives 2, then 0x82, then 0x20AC.
    static constexpr unsigned kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code = static_cast<unsigned char>(text[0]) & kLeadBits[length];
    for (std::size_t i = 1; i < length; ++i) {
        code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3Fu);
    }
    return code;
}

std::size_t utf8_length(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    // C0 and C1 could only start overlong forms, so two-byte characters need no later check.
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xC2 ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF5 ? 4
                                             : 0;
    if (length == 0 || text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (!continues(text[i])) {
            return 0;
        }
    }
    const char32_t code = utf8_code(text, length);
    // E0 80 80 has valid continuation bytes but decodes to 0, below the three-byte minimum.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

}  // namespace app
