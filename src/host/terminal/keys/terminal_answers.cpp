/*
 * Sorts parsed terminal input into query answers and possible keys. Strings and privately marked
 * control sequences are taken on their form alone, while unmarked ones must match a window report
 * exactly; the rest yields nothing, leaving it to be read as a key.
 */
#include "host/terminal/keys/terminal_answers.hpp"

#include <algorithm>

namespace host::terminal {

std::optional<TerminalAnswer> answer_of(const TerminalInput& input)
{
    TerminalAnswer answer;
    if (input.kind == TerminalInput::Kind::string) {
        answer.kind = TerminalAnswer::Kind::string;
        answer.introducer = input.introducer;
        answer.data = input.data;
        return answer;
    }
    // The Linux console sends F1 to F5 as CSI [ A to CSI [ E, so '[' must not count as a private
    // marker.
    if (input.kind != TerminalInput::Kind::csi || input.marker == '[') {
        return std::nullopt;
    }
    answer.numbers = input.numbers;
    if (input.marker != 0) {
        answer.kind = TerminalAnswer::Kind::report;
        if (input.character == 'c' && input.intermediates.empty()) {
            answer.kind = input.marker == '?'   ? TerminalAnswer::Kind::device_attributes
                          : input.marker == '>' ? TerminalAnswer::Kind::secondary_attributes
                                                : TerminalAnswer::Kind::report;
        }
        return answer;
    }
    // Window reports end in 't', which no key does.
    if (input.character == 't' && input.intermediates.empty() && answer.numbers.size() == 3) {
        switch (answer.numbers[0]) {
        case 8:
            answer.kind = TerminalAnswer::Kind::window_size;
            return answer;
        case 4:
            answer.kind = TerminalAnswer::Kind::text_area_pixels;
            return answer;
        case 6:
            answer.kind = TerminalAnswer::Kind::cell_pixels;
            return answer;
        default:
            break;
        }
    }
    return std::nullopt;
}

bool lists_sixel(const TerminalAnswer& answer)
{
    // The first number is the terminal's class; the attributes follow it.
    return answer.kind == TerminalAnswer::Kind::device_attributes && answer.numbers.size() > 1 &&
           std::find(answer.numbers.begin() + 1, answer.numbers.end(), 4) != answer.numbers.end();
}

}  // namespace host::terminal
