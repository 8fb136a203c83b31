// Turns the bytes a terminal sends for keys into PC key codes: characters, the terminal's
// own key sequences, xterm's forms with modifiers, ESC before a key for Alt. A sequence
// with no PC meaning (the terminal's answers to queries included) is swallowed whole.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/terminal/keys/key_sequences.hpp"

namespace host::terminal {

class KeyDecoder {
public:
    // A sequence this terminal's description gives for a key; it wins over the generic
    // reading of the same bytes.
    void add_sequence(std::string bytes, KeyEvent event);

    // Takes one byte; the codes of every key it completes go to `out`.
    void feed(unsigned char byte, std::vector<int>& out);
    void feed(std::string_view bytes, std::vector<int>& out);

    // Whether the start of a sequence is held, waiting for the rest.
    bool pending() const { return !held_.empty(); }
    // How long to wait for the rest before flush(): a lone ESC is the Escape key soon.
    int wait_ms() const;
    // Nothing more came: a lone ESC is Escape, ESC and one byte is Alt with that key, an
    // unfinished longer sequence is dropped (and the rest of an unfinished answer to a
    // query too, when it comes).
    void flush(std::vector<int>& out);
    // Forgets what is held.
    void reset();

private:
    enum class Shape { incomplete, complete, broken };
    Shape shape() const;
    const KeyEvent* known(std::string_view sequence) const;
    KeyEvent event_of(std::string_view sequence) const;
    void feed_character(unsigned char byte, std::vector<int>& out);

    std::vector<std::pair<std::string, KeyEvent>> sequences_;
    std::string held_;  // an escape sequence so far, from its ESC
    bool answer_tail_ = false;
    std::string utf8_;  // a multi-byte character so far
    std::size_t utf8_length_ = 0;
};

}  // namespace host::terminal
