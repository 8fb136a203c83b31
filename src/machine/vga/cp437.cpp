/*
 * Translates between code page 437 bytes and Unicode text, with one glyph table as the source for
 * both directions. Byte to character is a direct index; character to byte is a binary search in a
 * reverse table built from the same glyphs at compile time, so a glyph edit reaches both. UTF-8
 * input is decoded one code point at a time before that search. The tables are constant, so calls
 * may come in any order.
 */
#include "machine/vga/cp437.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace machine::cp437 {
namespace {

// Sixteen glyphs a row, as the code page is printed.
// clang-format off
constexpr std::array<char32_t, 256> kGlyphs = {
    // 0x00-0x1F: the glyphs the PC shows for control codes (0 is a blank cell)
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20-0x7F: ASCII, then the house at 0x7F
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80-0xFF
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

using Entry = std::pair<char32_t, std::uint8_t>;

// Sorted by character for lookup; byte 0 is left out so that a blank types as 0x20.
constexpr std::array<Entry, 255> make_reverse()
{
    std::array<Entry, 255> table{};
    for (int b = 1; b < 256; ++b) {
        // Byte 1 lands in slot 0 and byte 255 in slot 254. Leaving byte 0 in would give the space
        // two entries, and a lookup would then find 0 before 0x20.
        table[b - 1] = {kGlyphs[b], static_cast<std::uint8_t>(b)};
    }
    std::sort(table.begin(), table.end());
    return table;
}

constexpr std::array<Entry, 255> kReverse = make_reverse();

// Decodes one UTF-8 sequence at text[pos], advancing pos; malformed bytes give U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t& pos)
{
    // The caller must ensure pos < text.size(); at least one byte is consumed, so the callers'
    // loops end.
    auto lead = static_cast<unsigned char>(text[pos++]);
    int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0) {
        return U'\uFFFD';
    }
    // The shift leaves the lead byte's payload bits: for C3 A9, 0xC3 & 0x1F is 3, then (3 << 6) |
    // 0x29 gives 0xE9, é.
    char32_t ch = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        // The byte that breaks the sequence is not consumed, so C3 41 yields U+FFFD and then 'A'.
        if (pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) {
            return U'\uFFFD';
        }
        ch = (ch << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
    }
    return ch;
}

// Three bytes are the longest form needed, because every glyph in the table is below U+10000.
void append_utf8(std::string& out, char32_t ch)
{
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

}  // namespace

char32_t to_unicode(std::uint8_t byte)
{
    return kGlyphs[byte];
}

std::optional<std::uint8_t> from_unicode(char32_t ch)
{
    // Pairs compare by character, then byte. Stored bytes start at 1, so a probe with byte 0 lands
    // on the character's own entry if there is one.
    const auto* it = std::lower_bound(kReverse.begin(), kReverse.end(), Entry{ch, 0});
    if (it == kReverse.end() || it->first != ch) {
        return std::nullopt;
    }
    return it->second;
}

// ASCII passes without a lookup, control codes included. Malformed input fails because U+FFFD is
// not in the table; empty text passes.
bool shows(std::string_view utf8)
{
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t ch = next_code_point(utf8, pos);
        if (ch >= 0x80 && !from_unicode(ch)) {
            return false;
        }
    }
    return true;
}

// Gives one byte per decoded code point, with '?' for malformed sequences and characters the code
// page lacks.
std::string from_utf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t ch = next_code_point(utf8, pos);
        out += static_cast<char>(ch < 0x80 ? static_cast<std::uint8_t>(ch) : from_unicode(ch).value_or('?'));
    }
    return out;
}

// Bytes below 0x80 stay as they are, so 0x0A remains a line feed here, while glyphs_to_utf8 turns
// it into ◙.
std::string to_utf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) {
        append_utf8(out, b < 0x80 ? char32_t{b} : kGlyphs[b]);
    }
    return out;
}

std::string glyphs_to_utf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) {
        append_utf8(out, kGlyphs[b]);
    }
    return out;
}

}  // namespace machine::cp437
