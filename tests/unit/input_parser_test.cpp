// A control sequence's parameters are read as numbers once, by the parser, for the keys and
// the answers alike: what each parameter gives, and when one is more than a number.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "host/terminal/keys/input_parser.hpp"

namespace {

using host::terminal::InputParser;
using host::terminal::TerminalInput;

struct Collected final : InputParser::Sink {
    std::vector<TerminalInput> inputs;
    void take(const TerminalInput& input) override { inputs.push_back(input); }
};

TEST(InputParser, ACsisParametersAreNumbersReadOnce)
{
    struct Case {
        std::string bytes;
        std::vector<int> numbers;
        bool plain;
    };
    const Case cases[] = {
        {"\x1b[1;5A", {1, 5}, true},
        {"\x1b[A", {0}, true},                  // no parameter is one empty parameter
        {"\x1b[;3~", {0, 3}, true},             // an empty one is 0
        {"\x1b[2;~", {2, 0}, true},             // also the last
        {"\x1b[?62;4;22c", {62, 4, 22}, true},  // the marker is no parameter
        {"\x1b[1:2A", {1}, false},              // sub-parameters: what the digits start with
        {"\x1b[?62;4:1c", {62, 4}, false},
        {"\x1b[=;<5c", {0, 0}, false},      // no digits at all
        {"\x1b[99999999999~", {0}, false},  // too many for an int
        {"\x9b"
         "12;7t",
         {12, 7},
         true},                                                                  // the 8-bit CSI
        {"\x1b[" + std::string(100, ';') + "m", std::vector<int>(65, 0), true},  // 64 bytes kept
    };
    for (const Case& c : cases) {
        Collected sink;
        InputParser parser;
        for (char byte : c.bytes) {
            parser.feed(static_cast<unsigned char>(byte), sink);
        }
        ASSERT_EQ(sink.inputs.size(), 1U) << testing::PrintToString(c.bytes);
        EXPECT_EQ(sink.inputs[0].kind, TerminalInput::Kind::csi) << testing::PrintToString(c.bytes);
        EXPECT_EQ(sink.inputs[0].numbers, c.numbers) << testing::PrintToString(c.bytes);
        EXPECT_EQ(sink.inputs[0].plain_numbers, c.plain) << testing::PrintToString(c.bytes);
    }
}

}  // namespace
