// The one lookup of the texts users read: the catalogue of the locale's language, whose
// translations are outside input and are used only when they keep the source text's shape.
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

// Marks a text for the catalogue where it is kept to be looked up later (a constant, a
// table, a reason handed upward); the lookup happens where it is shown.
constexpr const char* N_(const char* source)
{
    return source;
}

// The catalogue's translation of `source` when it has the same shape: the same conversions
// in the same order (text/format.hpp), the same control characters in the same order, well
// formed UTF-8 and no C1 control. `source` otherwise, and where the catalogue has none.
std::string_view tr(std::string_view source);

// The catalogue's form of a text that changes with a number (ngettext: "1 frame", "2
// frames"), when it has the shape of one of the source's two forms; the source's own form
// for `count` otherwise.
std::string_view tr_plural(std::string_view singular, std::string_view plural, unsigned long count);

// tr for a paragraph that a translation wraps in lines of its own: it may break its lines
// at '\n' where it likes, but none of them is longer than `width` characters.
std::string_view tr_paragraph(std::string_view source, std::size_t width);

}  // namespace text
