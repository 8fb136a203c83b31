// Lengths of UTF-8 text in characters (code points), and cuts that keep characters whole:
// what a terminal row or title shows of a text, one column per character.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace text {

// Every byte that does not continue a character starts one.
inline bool starts_character(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

inline std::size_t characters(std::string_view utf8)
{
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), starts_character));
}

// The first `count` characters of `utf8`.
inline std::string_view first_characters(std::string_view utf8, std::size_t count)
{
    std::size_t at = 0;
    for (std::size_t kept = 0; at < utf8.size(); ++at) {
        if (starts_character(utf8[at]) && kept++ == count) {
            break;
        }
    }
    return utf8.substr(0, at);
}

// The last `count` characters of `utf8`.
inline std::string_view last_characters(std::string_view utf8, std::size_t count)
{
    std::size_t at = utf8.size();
    for (std::size_t kept = 0; at > 0 && kept < count;) {
        --at;
        if (starts_character(utf8[at])) {
            ++kept;
        }
    }
    return utf8.substr(at);
}

}  // namespace text
