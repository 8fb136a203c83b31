// Line input: the keyboard read a whole edited line at a time, then converted one field at
// a time, with whatever follows a field left pending for the next read.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace console {

// One line as the operator finished it: its text (ending in '\n' after Enter), and whether
// the end-of-file key ended it instead.
struct TypedLine {
    std::string text;
    bool end_of_input = false;
};

// Results of a conversion.
inline constexpr int kConverted = 1;
inline constexpr int kNotConverted = 0;
inline constexpr int kEndOfInput = -1;

class LineInput {
public:
    using LineReader = std::function<TypedLine()>;
    explicit LineInput(LineReader read_line) : read_line_(std::move(read_line)) {}

    // A decimal integer of at most `width` characters, an optional sign counting as one.
    // `value` receives the number read, wrapped to 64 bits; callers keep the bits they need.
    int scan_int(int width, std::int64_t& value);
    // A word of at most `width` non-blank characters.
    int scan_word(int width, std::string& word);
    // Drops everything collected but not yet converted.
    void discard() { pending_.clear(); }

    const std::deque<char>& pending() const { return pending_; }
    bool ended() const { return ended_; }

private:
    // Skips blanks and line ends, collecting lines while there is nothing else; false at
    // the end of input.
    bool skip_blanks();

    LineReader read_line_;
    std::deque<char> pending_;
    bool ended_ = false;
};

// The blanks a conversion skips and a word stops at.
inline bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Keeps the low 16 bits, as a 16-bit signed variable holding a larger number does.
inline std::int16_t low16(std::int64_t value)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(value)));
}

}  // namespace console
