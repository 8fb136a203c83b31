#include "host/terminal/keys/input_parser.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

namespace host::terminal {
namespace {

// More than any key or answer of ours holds; past it the parameters are not kept.
constexpr std::size_t kParameterCap = 64;
constexpr std::size_t kIntermediateCap = 8;
// A string's content kept for its reader; the rest of a longer one is dropped unread.
constexpr std::size_t kStringCap = 4096;
// Parameters this long are no key's: an unfinished sequence so long is an answer.
constexpr std::size_t kLongestKeyParameters = 16;
// Longer than any key sequence a terminal's description gives.
constexpr std::size_t kBytesCap = 32;

constexpr char32_t kBel = 0x07;
constexpr char32_t kCan = 0x18;
constexpr char32_t kSub = 0x1A;
constexpr char32_t kDel = 0x7F;
constexpr char32_t kC1First = 0x80;
constexpr char32_t kC1Last = 0x9F;
constexpr char32_t kStringTerminator = 0x9C;

// The numbers of a control sequence's parameters, ';' between them.
void read_numbers(TerminalInput& input)
{
    const std::string_view text = input.parameters;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        int value = 0;
        auto [stop, error] = std::from_chars(text.data() + start, text.data() + end, value);
        input.plain_numbers =
            input.plain_numbers && (start == end || (error == std::errc{} && stop == text.data() + end));
        input.numbers.push_back(value);
        start = end + 1;
    }
}

bool is_parameter(char32_t c)
{
    return c >= 0x30 && c <= 0x3F;
}
bool is_intermediate(char32_t c)
{
    return c >= 0x20 && c <= 0x2F;
}
bool is_control(char32_t c)
{
    return c < 0x20 || c == kDel;
}
bool is_string_introducer(char32_t c)
{
    return c == 'P' || c == ']' || c == '_' || c == '^' || c == 'X';
}
// The controls ESC before a key says Alt with: Backspace (both forms), Tab, Enter.
bool takes_alt(char32_t c)
{
    return c == kDel || c == '\b' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

void InputParser::feed(unsigned char byte, Sink& sink)
{
    if (utf8_need_ != 0) {
        if (byte >= 0x80 && byte < 0xC0) {
            utf8_[utf8_have_++] = static_cast<char>(byte);
            if (utf8_have_ < utf8_need_) {
                return;
            }
            auto lead = static_cast<unsigned char>(utf8_[0]);
            char32_t c = lead & (0x7F >> utf8_need_);
            for (std::size_t i = 1; i < utf8_need_; ++i) {
                c = (c << 6) | (static_cast<unsigned char>(utf8_[i]) & 0x3F);
            }
            std::size_t length = utf8_need_;
            utf8_need_ = 0;
            // An overlong form (an ESC or a BEL in disguise) or a code point past Unicode's
            // is no character.
            static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
            if (c >= kLeast[length] && c <= 0x10FFFF) {
                take_code_point(c, std::string_view(utf8_, length), sink);
            }
            return;
        }
        utf8_need_ = 0;  // a character cut short: the byte that cut it is read afresh
    }
    const char raw = static_cast<char>(byte);
    if (byte <= kC1Last) {
        // An 8-bit C1 control outside a character is the control itself.
        take_code_point(byte, std::string_view(&raw, 1), sink);
    } else if (byte >= 0xC2 && byte < 0xF5) {
        utf8_[0] = raw;
        utf8_have_ = 1;
        utf8_need_ = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    }
    // A stray continuation byte or an impossible one is nothing.
}

void InputParser::take_code_point(char32_t c, std::string_view bytes, Sink& sink)
{
    current_ = bytes;
    if (state_ != State::ground && held_.bytes.size() + bytes.size() <= kBytesCap) {
        held_.bytes.append(bytes);
    }
    if (state_ == State::string || state_ == State::string_escape) {
        string(c, bytes, sink);
        return;
    }
    if (std::exchange(late_backslash_, false) && c == '\\' && state_ == State::ground) {
        return;  // the end of a string's terminator, split from its ESC
    }
    if (c >= kC1First && c <= kC1Last) {
        c1(c);
        return;
    }
    switch (state_) {
    case State::ground:
        ground(c, sink);
        return;
    case State::escape:
        escape(c, sink);
        return;
    default:
        csi(c, sink);
        return;
    }
}

void InputParser::begin(State state)
{
    state_ = state;
    tail_ = false;
    if (state == State::escape || state == State::ground) {
        held_ = TerminalInput{};
        by_c1_ = false;
        if (state == State::escape) {
            held_.bytes.assign(current_);
        }
    }
}

void InputParser::begin_string(char introducer)
{
    state_ = State::string;
    held_.introducer = introducer;
}

void InputParser::emit(TerminalInput::Kind kind, char32_t final, Sink& sink)
{
    held_.kind = kind;
    held_.character = final;
    if (kind == TerminalInput::Kind::csi) {
        read_numbers(held_);
    }
    TerminalInput done = std::move(held_);
    begin(State::ground);
    sink.take(done);
}

void InputParser::c1(char32_t c)
{
    begin(State::ground);  // a C1 control ends whatever was under way
    by_c1_ = true;
    held_.bytes.assign(current_);
    switch (c) {
    case 0x9B:
        state_ = State::csi;
        return;
    case 0x8F:
        state_ = State::ss3;
        return;
    case 0x90:
        begin_string('P');
        return;
    case 0x9D:
        begin_string(']');
        return;
    case 0x9F:
        begin_string('_');
        return;
    case 0x9E:
        begin_string('^');
        return;
    case 0x98:
        begin_string('X');
        return;
    default:
        // The other C1 controls are no key a terminal sends: nothing.
        by_c1_ = false;
        return;
    }
}

void InputParser::ground(char32_t c, Sink& sink)
{
    if (c == kEsc) {
        begin(State::escape);
        return;
    }
    emit(TerminalInput::Kind::character, c, sink);
}

void InputParser::escape(char32_t c, Sink& sink)
{
    if (c == kEsc) {
        // ESC ESC: Alt with the key that follows. A third one starts afresh.
        bool alt = held_.alt;
        begin(State::escape);
        held_.alt = !alt;
        return;
    }
    if (c == '[') {
        state_ = State::csi;
    } else if (c == 'O') {
        state_ = State::ss3;
    } else if (is_string_introducer(c)) {
        begin_string(static_cast<char>(c));
    } else if ((c >= 0x20 && c < kDel) || takes_alt(c)) {
        emit(TerminalInput::Kind::escape, c, sink);
    } else {
        // Alt with another control or a character beyond ASCII: no PC key, the character.
        begin(State::ground);
        ground(c, sink);
    }
}

void InputParser::csi(char32_t c, Sink& sink)
{
    if (c == kEsc) {
        begin(State::escape);  // ESC inside a sequence begins a new one
        return;
    }
    if (is_control(c) || c >= kC1First) {
        // A control or a character inside: what was held means nothing, the byte is itself.
        begin(State::ground);
        ground(c, sink);
        return;
    }
    switch (state_) {
    case State::linux_key:
        emit(TerminalInput::Kind::csi, c, sink);
        return;
    case State::ss3:
        if (held_.parameters.empty() && c >= '1' && c <= '9') {
            held_.parameters.push_back(static_cast<char>(c));  // an old xterm's modifier
            return;
        }
        emit(TerminalInput::Kind::ss3, c, sink);
        return;
    default:
        break;
    }
    bool at_start = state_ == State::csi && held_.parameters.empty() && held_.marker == 0 && !held_.overlong;
    if (at_start && c == '[') {
        held_.marker = '[';  // the Linux console's F1-F5: ESC [ [ A..E
        state_ = State::linux_key;
        return;
    }
    if (is_parameter(c)) {
        if (state_ == State::csi_intermediate) {
            state_ = State::csi_ignore;  // a parameter after an intermediate: malformed
        } else if (at_start && c >= 0x3C) {
            held_.marker = static_cast<char>(c);
        } else if (held_.parameters.size() < kParameterCap) {
            held_.parameters.push_back(static_cast<char>(c));
        } else {
            held_.overlong = true;
        }
        return;
    }
    if (is_intermediate(c)) {
        if (held_.intermediates.size() < kIntermediateCap) {
            held_.intermediates.push_back(static_cast<char>(c));
        } else {
            held_.overlong = true;
        }
        if (state_ == State::csi) {
            state_ = State::csi_intermediate;
        }
        return;
    }
    // A final byte.
    if (state_ == State::csi_ignore) {
        begin(State::ground);
        return;
    }
    emit(TerminalInput::Kind::csi, c, sink);
}

void InputParser::string(char32_t c, std::string_view bytes, Sink& sink)
{
    if (state_ == State::string_escape) {
        if (c == '\\') {
            emit(TerminalInput::Kind::string, 0, sink);
            return;
        }
        // ESC without its backslash ends the string and begins what follows.
        emit(TerminalInput::Kind::string, 0, sink);
        begin(State::escape);
        held_.bytes.assign(1, static_cast<char>(kEsc));
        if (c >= kC1First && c <= kC1Last) {
            c1(c);
        } else {
            held_.bytes.append(bytes);
            escape(c, sink);
        }
        return;
    }
    if (c == kEsc) {
        state_ = State::string_escape;
        tail_ = false;  // an ESC alone is the Escape key, unless its backslash follows at once
        return;
    }
    if (c == kStringTerminator || (c == kBel && held_.introducer == ']')) {
        emit(TerminalInput::Kind::string, 0, sink);
        return;
    }
    if (c == kCan || c == kSub) {
        begin(State::ground);  // cancelled: dropped
        return;
    }
    if (held_.data.size() + bytes.size() <= kStringCap) {
        held_.data.append(bytes);
    } else {
        held_.overlong = true;
    }
}

void InputParser::flush(Sink& sink)
{
    utf8_need_ = 0;  // a character cut short by the pause is none
    if (tail_) {
        return;  // still swallowing the rest of an answer
    }
    bool bare = !held_.alt && !by_c1_ && held_.parameters.empty() && held_.marker == 0 && held_.data.empty() &&
                held_.intermediates.empty() && !held_.overlong;
    switch (state_) {
    case State::ground:
        return;
    case State::escape:
        if (held_.alt) {
            emit(TerminalInput::Kind::escape, kEsc, sink);  // Alt-Escape
        } else {
            emit(TerminalInput::Kind::character, kEsc, sink);  // Escape
        }
        return;
    case State::csi:
    case State::csi_intermediate:
    case State::csi_ignore:
        if (bare && state_ == State::csi) {
            emit(TerminalInput::Kind::escape, '[', sink);
            return;
        }
        if (held_.marker != 0 || held_.overlong || held_.parameters.size() > kLongestKeyParameters) {
            // No key is so: the terminal's answer, split by a slow link. What is still
            // to come of it must not be read as keys.
            begin(State::csi_ignore);
            tail_ = true;
            return;
        }
        begin(State::ground);
        return;
    case State::ss3:
        if (bare) {
            emit(TerminalInput::Kind::escape, 'O', sink);  // Alt-O
            return;
        }
        begin(State::ground);
        return;
    case State::linux_key:
        begin(State::ground);
        return;
    case State::string:
        if (bare) {
            emit(TerminalInput::Kind::escape, static_cast<unsigned char>(held_.introducer), sink);  // Alt-P, Alt-X
            return;
        }
        tail_ = true;  // swallowed up to its terminator, however late
        return;
    case State::string_escape:
        // ESC and nothing after it: the string has ended; its backslash may be late.
        emit(TerminalInput::Kind::string, 0, sink);
        late_backslash_ = true;
        return;
    }
}

void InputParser::end_sequence()
{
    begin(State::ground);
}

void InputParser::reset()
{
    begin(State::ground);
    late_backslash_ = false;
    utf8_need_ = 0;
    utf8_have_ = 0;
}

}  // namespace host::terminal
