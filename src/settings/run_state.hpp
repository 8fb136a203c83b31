// The run's state: the settings, counters and flags every command reads and writes.
#pragma once

#include <cstdint>
#include <string>

#include "machine/bus/card_registers.hpp"

namespace settings {

// One of the card's ports at a base address: the status and command ports follow the data port.
constexpr std::uint16_t card_port(std::uint16_t base, std::uint16_t offset)
{
    return static_cast<std::uint16_t>(base + offset);
}

struct RunState {
    // The card's three ports; changed together through set_data_port.
    std::uint16_t data_port = machine::card_registers::kDefaultBase;
    std::uint16_t ctrl_port = card_port(data_port, machine::card_registers::kStatus);
    std::uint16_t cmde_port = card_port(data_port, machine::card_registers::kCommand);

    // Operator texts, in code page 437 as typed.
    std::string the_path = "C:/capture/";  // at most kPathLength
    std::string prefix = "img";            // at most kPrefixLength

    std::int16_t compteur = 0;  // number of the last file saved
    std::int16_t nb_bcle = 10;  // image count of a series, frame count of a continuous preview
    bool gel = false;           // the operator froze the card with G
    bool running = true;
    int confirm = 0;  // the last yes/no key read
};

inline constexpr std::size_t kPathLength = 20;
inline constexpr std::size_t kPrefixLength = 3;

inline void set_data_port(RunState& state, std::uint16_t base)
{
    state.data_port = base;
    state.ctrl_port = card_port(base, machine::card_registers::kStatus);
    state.cmde_port = card_port(base, machine::card_registers::kCommand);
}

}  // namespace settings
