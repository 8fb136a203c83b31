/*
 * Tells answers from possible keys by the shape of the input alone, with no record of which query
 * was sent. Strings and control sequences with a private marker are answers; without a marker,
 * only a three-number window report counts. Anything else yields nothing, which leaves the caller
 * to read it as a key.
 */
#include "host/terminal/keys/terminal_answers.hpp"

#include <algorithm>
#include <charconv>

namespace host::terminal {
namespace {

// The numbers of "62;4;22"; an empty or unreadable one is 0.
std::vector<int> numbers_of(std::string_view text)
{
    std::vector<int> numbers;
    std::size_t start = 0;
    // Equality is let in so that an empty last part counts: "62;" gives {62, 0} and "" gives {0}.
    // After the last part start is size + 1, which ends the loop.
    while (start <= text.size()) {
        std::size_t end = std::min(text.find(';', start), text.size());
        int value = 0;
        std::from_chars(text.data() + start, text.data() + end, value);
        numbers.push_back(value);
        start = end + 1;
    }
    return numbers;
}

}  // namespace

std::optional<TerminalAnswer> answer_of(const TerminalInput& input)
{
    TerminalAnswer answer;
    if (input.kind == TerminalInput::Kind::string) {
        answer.kind = TerminalAnswer::Kind::string;
        answer.introducer = input.introducer;
        answer.data = input.data;
        return answer;
    }
    // A '[' marker is a Linux console function key, so it must leave here before the marker test
    // would make it a report.
    if (input.kind != TerminalInput::Kind::csi || input.marker == '[') {
        return std::nullopt;
    }
    answer.numbers = numbers_of(input.parameters);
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

// {62, 4, 22} lists sixel, but {4} alone does not.
bool lists_sixel(const TerminalAnswer& answer)
{
    // The first number is the terminal's class; the attributes follow it.
    return answer.kind == TerminalAnswer::Kind::device_attributes && answer.numbers.size() > 1 &&
           std::find(answer.numbers.begin() + 1, answer.numbers.end(), 4) != answer.numbers.end();
}

}  // namespace host::terminal
