// Whether bytes are well-formed UTF-8, one character at a time: file names are bytes, and
// what shows or records them must know where a character ends and a stray byte begins.
#pragma once

#include <cstddef>
#include <string_view>

namespace app {

// The length of the UTF-8 character `text` starts with, or 0 when it starts with a byte
// that is no character's: a stray continuation byte, an overlong form, a surrogate, past
// U+10FFFF, or cut short. `text` is not empty.
std::size_t utf8_length(std::string_view text);

// The code point of the well-formed character of `length` bytes that `text` starts with.
char32_t utf8_code(std::string_view text, std::size_t length);

}  // namespace app
