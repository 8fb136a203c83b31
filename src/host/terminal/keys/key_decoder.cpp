#include "host/terminal/keys/key_decoder.hpp"

#include <algorithm>

#include "machine/vga/cp437.hpp"

namespace host::terminal {
namespace {

// Longer than any key or answer a terminal sends; past it the bytes are noise.
constexpr std::size_t kLongestSequence = 128;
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

const KeyEvent* KeyDecoder::known(std::string_view sequence) const
{
    for (const auto& [bytes, event] : sequences_) {
        if (bytes == sequence) {
            return &event;
        }
    }
    return nullptr;
}

KeyEvent KeyDecoder::event_of(std::string_view sequence) const
{
    if (const KeyEvent* event = known(sequence)) {
        return *event;
    }
    if (sequence.size() > 2 && static_cast<unsigned char>(sequence[1]) == kEsc) {
        if (const KeyEvent* event = known(sequence.substr(1))) {
            return with_alt(*event);
        }
    }
    return generic_sequence_event(sequence);
}

KeyDecoder::Shape KeyDecoder::shape() const
{
    std::string_view s = held_;
    // The terminal's own sequences first, also after the ESC that says Alt.
    for (std::string_view form : {s, s.size() > 2 && static_cast<unsigned char>(s[1]) == kEsc ? s.substr(1) : s}) {
        if (known(form) != nullptr) {
            return Shape::complete;
        }
        bool prefix_of_known = std::any_of(sequences_.begin(), sequences_.end(), [form](const auto& entry) {
            return entry.first.size() > form.size() && std::string_view(entry.first).substr(0, form.size()) == form;
        });
        if (prefix_of_known) {
            return Shape::incomplete;
        }
    }
    // ESC ESC: Alt with the key that follows.
    std::size_t start = 0;
    if (s.size() >= 2 && static_cast<unsigned char>(s[1]) == kEsc) {
        start = 1;
        if (s.size() >= 3 && static_cast<unsigned char>(s[2]) == kEsc) {
            return Shape::broken;
        }
    }
    std::string_view k = s.substr(start);
    if (k.size() == 1) {
        return Shape::incomplete;
    }
    auto second = static_cast<unsigned char>(k[1]);
    if (second >= 0x80 || second < 0x20) {
        // Alt with a control character or a non-ASCII one: no PC key; the byte is read again.
        return second == 0x7F || second == '\r' || second == '\n' || second == '\t' || second == 8 ? Shape::complete
                                                                                                   : Shape::broken;
    }
    if (second == 'O') {
        if (k.size() == 2) {
            return Shape::incomplete;
        }
        bool with_modifier = k[2] >= '1' && k[2] <= '9';
        if (with_modifier && k.size() == 3) {
            return Shape::incomplete;
        }
        return Shape::complete;
    }
    if (second != '[') {
        return Shape::complete;  // Alt with a character
    }
    if (k.size() == 2) {
        return Shape::incomplete;
    }
    if (k[2] == '[') {
        return k.size() == 4 ? Shape::complete : Shape::incomplete;
    }
    std::size_t i = 2;
    while (i < k.size() && is_parameter(static_cast<unsigned char>(k[i]))) {
        ++i;
    }
    while (i < k.size() && is_intermediate(static_cast<unsigned char>(k[i]))) {
        ++i;
    }
    if (i == k.size()) {
        return Shape::incomplete;
    }
    if (i == k.size() - 1 && is_final(static_cast<unsigned char>(k[i]))) {
        return Shape::complete;
    }
    return Shape::broken;
}

void KeyDecoder::feed(unsigned char byte, std::vector<int>& out)
{
    if (answer_tail_) {
        // The rest of an answer whose start was given up on: its parameters and final byte.
        if (held_.empty() && (is_parameter(byte) || is_final(byte))) {
            answer_tail_ = is_parameter(byte);
            return;
        }
        answer_tail_ = false;
    }
    if (held_.empty()) {
        if (byte == kEsc) {
            held_.push_back(static_cast<char>(byte));
            return;
        }
        feed_character(byte, out);
        return;
    }
    held_.push_back(static_cast<char>(byte));
    if (held_.size() > kLongestSequence) {
        held_.clear();
        return;
    }
    switch (shape()) {
    case Shape::incomplete:
        return;
    case Shape::complete: {
        std::vector<int> codes = pc_codes(event_of(held_));
        out.insert(out.end(), codes.begin(), codes.end());
        held_.clear();
        return;
    }
    case Shape::broken:
        // What was held means nothing; the byte that broke it starts afresh.
        held_.clear();
        feed(byte, out);
        return;
    }
}

void KeyDecoder::feed(std::string_view bytes, std::vector<int>& out)
{
    for (char c : bytes) {
        feed(static_cast<unsigned char>(c), out);
    }
}

void KeyDecoder::feed_character(unsigned char byte, std::vector<int>& out)
{
    if (byte < 0x80) {
        utf8_.clear();
        utf8_length_ = 0;
        out.push_back(pc_character(byte));
        return;
    }
    if (byte >= 0xC0) {  // a lead byte: the count of its leading ones is the length
        utf8_.assign(1, static_cast<char>(byte));
        utf8_length_ = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        return;
    }
    if (utf8_.empty()) {
        return;  // a stray continuation byte
    }
    utf8_.push_back(static_cast<char>(byte));
    if (utf8_.size() < utf8_length_) {
        return;
    }
    auto lead = static_cast<unsigned char>(utf8_[0]);
    char32_t ch = lead & (0x7F >> utf8_length_);
    for (std::size_t i = 1; i < utf8_.size(); ++i) {
        ch = (ch << 6) | (static_cast<unsigned char>(utf8_[i]) & 0x3F);
    }
    utf8_.clear();
    utf8_length_ = 0;
    if (auto pc = machine::cp437::from_unicode(ch); pc && *pc >= 0x80) {
        out.push_back(*pc);
    }
}

int KeyDecoder::wait_ms() const
{
    return held_.size() <= 1 ? kEscapeWaitMs : kSequenceWaitMs;
}

void KeyDecoder::flush(std::vector<int>& out)
{
    std::string_view s = held_;
    if (s.size() == 1) {
        out.push_back(kEsc);
    } else if (s.size() == 2) {
        std::vector<int> codes = pc_codes(generic_sequence_event(s));
        out.insert(out.end(), codes.begin(), codes.end());
    } else if (s.starts_with("\033[?")) {
        // No key starts so: the terminal's answer to a query, split by a slow link. What
        // is still to come of it must not be read as keys.
        answer_tail_ = true;
    }
    held_.clear();
}

void KeyDecoder::reset()
{
    held_.clear();
    answer_tail_ = false;
    utf8_.clear();
    utf8_length_ = 0;
}

}  // namespace host::terminal
