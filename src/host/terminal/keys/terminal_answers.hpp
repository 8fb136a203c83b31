// The terminal's answers to queries among what it sends: the reports a key never looks
// like, so that they are dispatched to whoever asked and never read as keys.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/terminal/keys/input_parser.hpp"

namespace host::terminal {

struct TerminalAnswer {
    enum class Kind {
        device_attributes,     // CSI ? class ; attributes... c
        secondary_attributes,  // CSI > type ; version ; ... c
        window_size,           // CSI 8 ; rows ; columns t
        text_area_pixels,      // CSI 4 ; height ; width t
        cell_pixels,           // CSI 6 ; height ; width t
        report,                // another control sequence with a private marker
        string,                // OSC, DCS, APC, PM or SOS: colours, XTVERSION, settings, kitty's graphics
    };
    Kind kind = Kind::report;
    std::vector<int> numbers;  // the parameters, an empty one as 0
    char introducer = 0;       // string: as in TerminalInput
    std::string data;          // string: its content, up to the parser's cap
};

// What `input` answers; nothing for what can be a key.
std::optional<TerminalAnswer> answer_of(const TerminalInput& input);

// Whether a primary device attributes answer lists sixel (attribute 4).
bool lists_sixel(const TerminalAnswer& answer);

}  // namespace host::terminal
