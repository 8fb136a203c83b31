// Code page 437, the PC's character set: every byte has a glyph, 0x00-0x1F included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace machine::cp437 {

// The Unicode character that shows the glyph of a byte.
char32_t to_unicode(std::uint8_t byte);

// The byte whose glyph is this character, if code page 437 has one.
std::optional<std::uint8_t> from_unicode(char32_t ch);

// Whether every character of a UTF-8 text has a glyph (ASCII's controls pass as they are).
bool shows(std::string_view utf8);

// UTF-8 text to code page 437 bytes; characters it lacks become '?'.
std::string from_utf8(std::string_view utf8);

// Code page 437 bytes to UTF-8, for the host: control bytes stay control characters.
std::string to_utf8(std::string_view bytes);

// The glyphs these bytes show on the screen, as UTF-8: control bytes become their glyphs.
std::string glyphs_to_utf8(std::string_view bytes);

}  // namespace machine::cp437
