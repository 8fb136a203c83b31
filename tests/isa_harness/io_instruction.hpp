// Decodes the x86 port instructions a program without port permission faults on: IN and
// OUT with the port in DX or as an 8-bit immediate, in byte, word and double-word forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace isa_harness {

struct IoInstruction {
    bool is_in = false;
    int size = 1;  // bytes moved: 1 (AL), 2 (AX) or 4 (EAX)
    bool port_in_dx = true;
    std::uint8_t immediate_port = 0;
    std::size_t length = 1;  // bytes of the instruction, prefixes included
};

// The instruction at the start of `code`, or nothing when it is no port instruction.
std::optional<IoInstruction> decode_io(std::span<const std::uint8_t> code);

}  // namespace isa_harness
