/*
 * Turns raw code bytes into the direction, width, port and length of one port instruction:
 * prefixes first, then the opcode's own bits, then an immediate if the form has one.
 */
#include "io_instruction.hpp"

namespace isa_harness {

std::optional<IoInstruction> decode_io(std::span<const std::uint8_t> code)
{
    IoInstruction insn;
    std::size_t at = 0;
    bool operand_size_prefix = false;
    // 0x66 switches the wide forms to 16 bits; no other prefix applies to IN and OUT.
    while (at < code.size() && code[at] == 0x66 && at < 4) {
        operand_size_prefix = true;
        ++at;
    }
    if (at >= code.size()) {
        return std::nullopt;
    }
    const std::uint8_t opcode = code[at++];
    if (opcode < 0xE4 || (opcode > 0xE7 && opcode < 0xEC) || opcode > 0xEF) {
        return std::nullopt;
    }
    // Bit 1 set means OUT, bit 0 a wide form, bit 3 the port in DX: 0xE5 is a wide IN with an
    // immediate.
    insn.is_in = (opcode & 0x02) == 0;
    const bool wide = (opcode & 0x01) != 0;
    insn.size = wide ? (operand_size_prefix ? 2 : 4) : 1;
    insn.port_in_dx = (opcode & 0x08) != 0;
    if (!insn.port_in_dx) {
        if (at >= code.size()) {
            return std::nullopt;
        }
        insn.immediate_port = code[at++];
    }
    insn.length = at;
    return insn;
}

}  // namespace isa_harness
