#include "host/terminal/keys/key_decoder.hpp"

namespace host::terminal {
namespace {

// A terminal writes a key's sequence at once; a lone ESC is the Escape key after this.
constexpr int kEscapeWaitMs = 25;
// Inside a sequence the rest is certainly coming; a slow link may split it.
constexpr int kSequenceWaitMs = 150;

}  // namespace

void KeyDecoder::add_sequence(std::string bytes, KeyEvent event)
{
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != kEsc) {
        return;  // single bytes are characters, read as such
    }
    sequences_.emplace_back(std::move(bytes), event);
}

const KeyEvent* KeyDecoder::known(std::string_view bytes) const
{
    for (const auto& [sequence, event] : sequences_) {
        if (sequence == bytes) {
            return &event;
        }
    }
    return nullptr;
}

void KeyDecoder::add_codes(const KeyEvent& event)
{
    std::vector<int> codes = pc_codes(event);
    out_->insert(out_->end(), codes.begin(), codes.end());
}

void KeyDecoder::take(const TerminalInput& input)
{
    if (input.kind != TerminalInput::Kind::character && input.kind != TerminalInput::Kind::string) {
        if (const KeyEvent* event = known(input.bytes)) {
            add_codes(input.alt ? with_alt(*event) : *event);
            return;
        }
    }
    if (std::optional<TerminalAnswer> answer = answer_of(input)) {
        if (listener_) {
            listener_(*answer);
        }
        return;
    }
    add_codes(key_of(input));
}

void KeyDecoder::feed(unsigned char byte, std::vector<int>& out)
{
    out_ = &out;
    parser_.feed(byte, *this);
    // The terminal's own sequences may end where ECMA-48 reads on (rxvt's "ESC [ 2 $").
    if (parser_.inside() && !parser_.in_string()) {
        const TerminalInput& held = parser_.held();
        if (const KeyEvent* event = known(held.bytes)) {
            KeyEvent key = held.alt ? with_alt(*event) : *event;
            parser_.end_sequence();
            add_codes(key);
        }
    }
}

void KeyDecoder::feed(std::string_view bytes, std::vector<int>& out)
{
    for (char c : bytes) {
        feed(static_cast<unsigned char>(c), out);
    }
}

int KeyDecoder::wait_ms() const
{
    // ESC alone, or ESC and a string's introducer alone (Alt-P, Alt-X): keys, unless the
    // rest comes with them.
    const TerminalInput& held = parser_.held();
    bool bare_string = parser_.in_string() && held.data.empty() && !held.alt;
    return (parser_.escape_only() && !held.alt) || bare_string ? kEscapeWaitMs : kSequenceWaitMs;
}

void KeyDecoder::flush(std::vector<int>& out)
{
    out_ = &out;
    parser_.flush(*this);
}

}  // namespace host::terminal
