// The port instruction decoder on every form a driver may use, and on what it must refuse.
#include <gtest/gtest.h>
#include <vector>

#include "io_instruction.hpp"

namespace {

using isa_harness::decode_io;

TEST(DecodeIo, EveryFormOfInAndOut)
{
    struct Case {  // NOLINT(clang-analyzer-optin.performance.Padding) fields in the order a case reads
        std::vector<std::uint8_t> code;
        bool is_in;
        int size;
        bool port_in_dx;
        std::uint8_t immediate;
        std::size_t length;
    };
    const Case cases[] = {
        {{0xEC, 0x90}, true, 1, true, 0, 1},            // in al,dx
        {{0xEE}, false, 1, true, 0, 1},                 // out dx,al
        {{0xED}, true, 4, true, 0, 1},                  // in eax,dx
        {{0x66, 0xED}, true, 2, true, 0, 2},            // in ax,dx
        {{0x66, 0xEF}, false, 2, true, 0, 2},           // out dx,ax
        {{0xEF}, false, 4, true, 0, 1},                 // out dx,eax
        {{0xE4, 0x61}, true, 1, false, 0x61, 2},        // in al,0x61
        {{0xE6, 0x80}, false, 1, false, 0x80, 2},       // out 0x80,al
        {{0x66, 0xE5, 0x40}, true, 2, false, 0x40, 3},  // in ax,0x40
        {{0xE7, 0x70}, false, 4, false, 0x70, 2},       // out 0x70,eax
    };
    for (const Case& c : cases) {
        auto insn = decode_io(c.code);
        ASSERT_TRUE(insn.has_value()) << int(c.code.back());
        EXPECT_EQ(insn->is_in, c.is_in);
        EXPECT_EQ(insn->size, c.size);
        EXPECT_EQ(insn->port_in_dx, c.port_in_dx);
        EXPECT_EQ(insn->immediate_port, c.immediate);
        EXPECT_EQ(insn->length, c.length);
    }
}

TEST(DecodeIo, RefusesOtherInstructionsAndCutCode)
{
    const std::vector<std::vector<std::uint8_t>> refused = {
        {},            // nothing
        {0x90},        // nop
        {0xE8, 0, 0},  // call: between the two opcode groups
        {0xEB, 0},     // jmp short
        {0xE4},        // in al,imm8 without its immediate
        {0x66},        // a prefix alone
        {0x6C},        // insb: string forms are not used and not served
    };
    for (const auto& code : refused) {
        EXPECT_FALSE(decode_io(code).has_value()) << code.size();
    }
}

}  // namespace
