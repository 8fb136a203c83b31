#include "machine/terminal/key_decoder.hpp"

#include <algorithm>
#include <charconv>

#include "machine/vga/cp437.hpp"

namespace machine::terminal {
namespace {

constexpr unsigned char kEsc = 0x1B;
// Longer than any key or answer a terminal sends; past it the bytes are noise.
constexpr std::size_t kLongestSequence = 128;
// A terminal writes a key's sequence at once; a lone ESC is the Escape key after this.
constexpr int kEscapeWaitMs = 25;
// Inside a sequence the rest is certainly coming; a slow link may split it.
constexpr int kSequenceWaitMs = 150;

bool is_parameter(unsigned char c)
{
    return c >= 0x30 && c <= 0x3F;
}
bool is_intermediate(unsigned char c)
{
    return c >= 0x20 && c <= 0x2F;
}
bool is_final(unsigned char c)
{
    return c >= 0x40 && c <= 0x7E;
}

// The numbers of a CSI sequence's parameters ("1;5" gives 1 and 5); an empty one is 0.
bool parse_parameters(std::string_view text, std::vector<int>& numbers)
{
    numbers.clear();
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(';', start);
        std::string_view part = text.substr(start, end == std::string_view::npos ? end : end - start);
        int value = 0;
        if (!part.empty()) {
            auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
            if (ec != std::errc{} || ptr != part.data() + part.size()) {
                return false;  // sub-parameters and the like: no key of ours
            }
        }
        numbers.push_back(value);
        if (end == std::string_view::npos) {
            return true;
        }
        start = end + 1;
    }
}

// xterm sends 1 + the modifier bits; no parameter means none.
int modifiers_of(const std::vector<int>& numbers, std::size_t index)
{
    return index < numbers.size() && numbers[index] > 1 ? numbers[index] - 1 : 0;
}

KeyEvent letter_key(unsigned char final, int mods)
{
    using K = NamedKey;
    switch (final) {
    case 'A':
        return KeyEvent::named_key(K::up, mods);
    case 'B':
        return KeyEvent::named_key(K::down, mods);
    case 'C':
        return KeyEvent::named_key(K::right, mods);
    case 'D':
        return KeyEvent::named_key(K::left, mods);
    case 'H':
        return KeyEvent::named_key(K::home, mods);
    case 'F':
        return KeyEvent::named_key(K::end, mods);
    case 'P':
        return KeyEvent::named_key(K::f1, mods);
    case 'Q':
        return KeyEvent::named_key(K::f2, mods);
    case 'R':
        return KeyEvent::named_key(K::f3, mods);
    case 'S':
        return KeyEvent::named_key(K::f4, mods);
    case 'E':
        return KeyEvent::keypad_key('5');  // the keypad's middle key, without NumLock
    default:
        return {};
    }
}

// "CSI n ~" keys, by the VT220's numbering that xterm and most terminals keep.
KeyEvent tilde_key(int number, int mods)
{
    using K = NamedKey;
    switch (number) {
    case 1:
    case 7:
        return KeyEvent::named_key(K::home, mods);
    case 2:
        return KeyEvent::named_key(K::insert, mods);
    case 3:
        return KeyEvent::named_key(K::del, mods);
    case 4:
    case 8:
        return KeyEvent::named_key(K::end, mods);
    case 5:
        return KeyEvent::named_key(K::page_up, mods);
    case 6:
        return KeyEvent::named_key(K::page_down, mods);
    default:
        break;
    }
    // F1-F5 are 11-15, F6-F10 17-21, F11 and F12 23 and 24: the gaps are the VT220's.
    static constexpr int kFunctionNumbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
    const int* found = std::find(std::begin(kFunctionNumbers), std::end(kFunctionNumbers), number);
    if (found == std::end(kFunctionNumbers)) {
        return {};
    }
    return KeyEvent::named_key(static_cast<NamedKey>(found - std::begin(kFunctionNumbers)), mods);
}

KeyEvent csi_event(std::string_view body)
{
    // body: what follows ESC [, up to and including the final byte.
    if (body.size() == 2 && body[0] == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
        if (body[1] >= 'A' && body[1] <= 'E') {
            return KeyEvent::named_key(static_cast<NamedKey>(body[1] - 'A'));
        }
        return {};
    }
    auto final = static_cast<unsigned char>(body.back());
    std::string_view parameters = body.substr(0, body.size() - 1);
    // Private markers (answers such as "CSI ? 62 ; 4 c") and intermediates: no key.
    if (!parameters.empty() &&
        (parameters[0] == '?' || parameters[0] == '>' || parameters[0] == '<' || parameters[0] == '=')) {
        return {};
    }
    if (std::any_of(parameters.begin(), parameters.end(),
                    [](char c) { return is_intermediate(static_cast<unsigned char>(c)); })) {
        return {};
    }
    std::vector<int> numbers;
    if (!parse_parameters(parameters, numbers)) {
        return {};
    }
    if (final == '~') {
        return tilde_key(numbers[0], modifiers_of(numbers, 1));
    }
    if (final == 'Z') {
        return KeyEvent::named_key(NamedKey::shift_tab, modifiers_of(numbers, 1));
    }
    if (final >= 'a' && final <= 'd' && parameters.empty()) {  // rxvt's Shift with the arrows
        return letter_key(static_cast<unsigned char>(final - 'a' + 'A'), modifier::shift);
    }
    return letter_key(final, modifiers_of(numbers, 1));
}

KeyEvent ss3_event(std::string_view body)
{
    int mods = 0;
    if (body.size() == 2) {  // an old xterm's modifier: ESC O 2 P is Shift-F1
        mods = std::max(0, body[0] - '1');
        body.remove_prefix(1);
    }
    auto c = static_cast<unsigned char>(body[0]);
    if (c >= 'p' && c <= 'y') {
        return KeyEvent::keypad_key('0' + (c - 'p'));
    }
    switch (c) {
    case 'n':
        return KeyEvent::keypad_key('.');
    case 'o':
        return KeyEvent::keypad_key('/');
    case 'j':
        return KeyEvent::keypad_key('*');
    case 'm':
        return KeyEvent::keypad_key('-');
    case 'k':
    case 'l':  // the VT220 keypad's comma sits where the PC has its +
        return KeyEvent::keypad_key('+');
    case 'M':
        return KeyEvent::keypad_key('\r');
    case 'X':
        return KeyEvent::keypad_key('=');
    case 'I':
        return KeyEvent::keypad_key('\t');
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt's Ctrl with the arrows
        return letter_key(static_cast<unsigned char>(c - 'a' + 'A'), modifier::ctrl);
    default:
        return letter_key(c, mods);
    }
}

KeyEvent with_alt(KeyEvent event)
{
    event.modifiers |= modifier::alt;
    return event;
}

}  // namespace

std::vector<int> pc_codes(const KeyEvent& event)
{
    switch (event.kind) {
    case KeyEvent::Kind::named:
        return pc_codes(event.key, event.modifiers);
    case KeyEvent::Kind::character:
        if ((event.modifiers & (modifier::alt | modifier::meta)) != 0) {
            return pc_alt_codes(event.character);
        }
        return {pc_character(event.character)};
    case KeyEvent::Kind::keypad:
        return {pc_character(event.character)};
    case KeyEvent::Kind::none:
        break;
    }
    return {};
}

KeyEvent generic_sequence_event(std::string_view s)
{
    if (s.size() < 2 || static_cast<unsigned char>(s[0]) != kEsc) {
        return {};
    }
    auto second = static_cast<unsigned char>(s[1]);
    if (second == kEsc) {
        if (s.size() == 2) {
            return KeyEvent::char_key(kEsc, modifier::alt);
        }
        return with_alt(generic_sequence_event(s.substr(1)));
    }
    if (s.size() == 2) {
        return KeyEvent::char_key(second, modifier::alt);
    }
    if (second == '[') {
        return csi_event(s.substr(2));
    }
    if (second == 'O') {
        return ss3_event(s.substr(2));
    }
    return {};
}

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
    if (auto pc = cp437::from_unicode(ch); pc && *pc >= 0x80) {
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

}  // namespace machine::terminal
