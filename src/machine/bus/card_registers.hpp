// The frame-grabber card's register map, shared by the driver, the simulated card and tests.
#pragma once

#include <cstdint>

namespace machine::card_registers {

// Where the card answers unless told otherwise: 0x300.
inline constexpr std::uint16_t kDefaultBase = 768;

// Offsets from the base address.
inline constexpr std::uint16_t kData = 0;     // pixel byte at the read pointer
inline constexpr std::uint16_t kStatus = 1;   // 0 during vertical blanking
inline constexpr std::uint16_t kCommand = 2;  // command bytes below
inline constexpr std::uint16_t kPortCount = 3;

// Status port values.
inline constexpr std::uint8_t kBlanking = 0x00;  // vertical blanking: a frame is complete
inline constexpr std::uint8_t kScanning = 0x01;  // the picture is being scanned

inline constexpr std::uint8_t kNormal = 0x40;  // live picture
inline constexpr std::uint8_t kFreeze = 0xC0;  // hold the last completed frame
inline constexpr std::uint8_t kIdle = 0x80;    // read-out, no strobe
inline constexpr std::uint8_t kPixelStrobe = 0x81;
inline constexpr std::uint8_t kLineStrobe = 0x82;
inline constexpr std::uint8_t kStartStrobe = 0x84;
inline constexpr std::uint8_t kReadOut = 0x80;  // bit 7: strobes act

}  // namespace machine::card_registers
