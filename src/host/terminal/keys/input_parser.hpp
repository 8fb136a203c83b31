// What a terminal sends, framed once: UTF-8 decoded to characters, escape and control
// sequences taken apart as ECMA-48 lays them out, and the strings a terminal answers
// with (OSC, DCS, APC, PM, SOS) swallowed whole up to their terminator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host::terminal {

inline constexpr unsigned char kEsc = 0x1B;

// One thing the terminal sent.
struct TerminalInput {
    enum class Kind {
        character,  // a character or a C0 control, as a code point
        escape,     // ESC and one character: a key with Alt
        csi,        // a control sequence
        ss3,        // SS3 and one character, with an old xterm's modifier digit before it
        string,     // a control string: its introducer and what it held
    };
    Kind kind = Kind::character;
    char32_t character = 0;  // character: the code point; escape, csi and ss3: the final
    bool alt = false;        // an ESC came before it
    char marker = 0;         // csi: the private marker ('?', '>', '<', '='), '[' for the Linux console's keys
    std::string parameters;  // csi, ss3: the parameter bytes after the marker
    // csi: the parameters as numbers, read once the sequence is complete: "1;5" is 1 and 5,
    // an empty one 0. One that is more than a number makes plain_numbers false and gives
    // what its digits start with ("4:2" is 4), or 0 (no digits, or too many for an int).
    std::vector<int> numbers;
    bool plain_numbers = true;
    std::string intermediates;
    bool overlong = false;  // csi: more parameters than were kept; string: more data
    char introducer = 0;    // string: ']' OSC, 'P' DCS, '_' APC, '^' PM, 'X' SOS (their ESC forms)
    std::string data;       // string: its content, up to a cap
    std::string bytes;      // escape, csi, ss3: the bytes from the ESC that began it (not Alt's), up to a cap
};

class InputParser {
public:
    struct Sink {
        virtual void take(const TerminalInput& input) = 0;

    protected:
        ~Sink() = default;
    };

    void feed(unsigned char byte, Sink& sink);

    // Whether a sequence or character has begun and is not finished.
    bool inside() const { return state_ != State::ground || utf8_need_ != 0; }
    // Whether what is held is an ESC alone (or two): the Escape key unless more comes at once.
    bool escape_only() const { return state_ == State::escape; }
    // Whether a string is being swallowed (its end may be long in coming).
    bool in_string() const { return state_ == State::string || state_ == State::string_escape; }
    // Whether nothing more came can still change what is held into a key.
    bool waiting_matters() const { return inside() && !tail_; }

    // Nothing more came: what is held is read as a key where it can be one (ESC alone is
    // Escape, ESC and an introducer is Alt with it). Anything else unfinished is dropped,
    // and what still comes of an unfinished answer is swallowed when it comes.
    void flush(Sink& sink);
    // Ends what is held without a word: a sequence the terminal's description gives
    // is complete although ECMA-48 would read on.
    void end_sequence();
    void reset();
    // What is held so far of a sequence under way.
    const TerminalInput& held() const { return held_; }

private:
    enum class State { ground, escape, csi, csi_intermediate, csi_ignore, linux_key, ss3, string, string_escape };

    void take_code_point(char32_t c, std::string_view bytes, Sink& sink);
    void ground(char32_t c, Sink& sink);
    void escape(char32_t c, Sink& sink);
    void csi(char32_t c, Sink& sink);
    void string(char32_t c, std::string_view bytes, Sink& sink);
    void begin(State state);
    void begin_string(char introducer);
    void c1(char32_t c);
    void emit(TerminalInput::Kind kind, char32_t final, Sink& sink);

    State state_ = State::ground;
    bool tail_ = false;            // the rest of an answer whose start was flushed
    bool by_c1_ = false;           // begun by an 8-bit control, not by ESC
    bool late_backslash_ = false;  // a string ended by a lone ESC: its backslash may follow
    std::string_view current_;     // the bytes of the code point being taken
    TerminalInput held_;
    char utf8_[4] = {};
    std::size_t utf8_have_ = 0;
    std::size_t utf8_need_ = 0;
};

}  // namespace host::terminal
