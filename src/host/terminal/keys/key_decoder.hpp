// Turns the bytes a terminal sends into PC key codes: the input framed once by the
// parser, then read through the key table, the terminal's own key sequences first. The
// terminal's answers to queries go to whoever listens for them, never to the keys.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/terminal/keys/input_parser.hpp"
#include "host/terminal/keys/key_table.hpp"
#include "host/terminal/keys/terminal_answers.hpp"

namespace host::terminal {

class KeyDecoder : private InputParser::Sink {
public:
    // A sequence this terminal's description gives for a key; it wins over the generic
    // reading of the same bytes.
    void add_sequence(std::string bytes, KeyEvent event);
    // Who is told of the terminal's answers (none: they are dropped).
    void on_answer(std::function<void(const TerminalAnswer&)> listener) { listener_ = std::move(listener); }

    // Takes one byte; the codes of every key it completes go to `out`.
    void feed(unsigned char byte, std::vector<int>& out);
    void feed(std::string_view bytes, std::vector<int>& out);

    // Whether the start of a sequence is held, waiting for the rest.
    bool pending() const { return parser_.waiting_matters(); }
    // How long to wait for the rest before flush(): a lone ESC is the Escape key soon.
    int wait_ms() const;
    // Nothing more came: a lone ESC is Escape, ESC and one byte is Alt with that key, an
    // unfinished longer sequence is dropped (and the rest of an unfinished answer to a
    // query too, when it comes).
    void flush(std::vector<int>& out);
    // Forgets what is held.
    void reset() { parser_.reset(); }

private:
    void take(const TerminalInput& input) override;
    const KeyEvent* known(std::string_view bytes) const;
    void add_codes(const KeyEvent& event);

    InputParser parser_;
    std::vector<std::pair<std::string, KeyEvent>> sequences_;
    std::function<void(const TerminalAnswer&)> listener_;
    std::vector<int>* out_ = nullptr;
};

}  // namespace host::terminal
