#include "text/translate.hpp"

#include <algorithm>
#include <libintl.h>
#include <string>

#include "text/catalogue.hpp"
#include "text/format.hpp"
#include "text/utf8_width.hpp"

namespace text {
namespace {

// The catalogue's text for `source`, empty when it has none.
std::string_view lookup(std::string_view source)
{
    if (source.empty()) {
        return {};  // gettext's key for the catalogue's own header
    }
    // The catalogue is keyed by C strings, and a view need not end in one.
    const std::string key(source);
    const char* found = ::dgettext(kDomain, key.c_str());
    if (found == key.c_str()) {
        return {};
    }
    return found;
}

bool is_control(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

// Control characters steer a terminal or a screen: a translation holds those of its source
// and no others, '\n' aside where `free_lines`.
std::string controls(std::string_view utf8, bool free_lines)
{
    std::string out;
    for (char c : utf8) {
        if (is_control(static_cast<unsigned char>(c)) && !(free_lines && c == '\n')) {
            out += c;
        }
    }
    return out;
}

// How many bytes the sequence that starts with `lead` takes; 0 for a byte that starts none.
std::size_t sequence_length(unsigned char lead)
{
    if (lead < 0x80) {
        return 1;
    }
    if (lead < 0xC2) {
        return 0;  // a continuation byte, or an overlong two-byte lead
    }
    if (lead < 0xE0) {
        return 2;
    }
    if (lead < 0xF0) {
        return 3;
    }
    return lead < 0xF5 ? 4 : 0;
}

// Well formed UTF-8 with no C1 control (U+0080 to U+009F, which some terminals obey).
bool plain_utf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = sequence_length(lead);
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        const auto second = length > 1 ? static_cast<unsigned char>(text[i + 1]) : 0U;
        const bool c1 = lead == 0xC2 && second < 0xA0;
        const bool overlong = (lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90);
        const bool beyond = (lead == 0xED && second >= 0xA0) || (lead == 0xF4 && second >= 0x90);
        if (c1 || overlong || beyond) {
            return false;
        }
        i += length;
    }
    return true;
}

bool same_shape(std::string_view source, std::string_view translation, bool free_lines)
{
    return plain_utf8(translation) && conversions(translation) == conversions(source) &&
           controls(translation, free_lines) == controls(source, free_lines);
}

}  // namespace

std::string_view tr(std::string_view source)
{
    const std::string_view translation = lookup(source);
    return !translation.empty() && same_shape(source, translation, false) ? translation : source;
}

std::string_view tr_plural(std::string_view singular, std::string_view plural, unsigned long count)
{
    const std::string one(singular);
    const std::string many(plural);
    const char* found = ::dngettext(kDomain, one.c_str(), many.c_str(), count);
    const std::string_view own = count == 1 ? singular : plural;
    if (found == one.c_str() || found == many.c_str()) {
        return own;
    }
    const std::string_view translation = found;
    const bool taken =
        !translation.empty() && (same_shape(singular, translation, false) || same_shape(plural, translation, false));
    return taken ? translation : own;
}

std::string_view tr_paragraph(std::string_view source, std::size_t width)
{
    const std::string_view translation = lookup(source);
    if (translation.empty() || !same_shape(source, translation, true)) {
        return source;
    }
    for (std::string_view rest = translation; !rest.empty();) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        if (characters(rest.substr(0, end)) > width) {
            return source;
        }
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return translation;
}

}  // namespace text
