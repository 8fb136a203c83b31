// Scan lines of 512 bytes run-length encoded straight into memory, by one of several
// equivalent paths: portable scalar code, SSE2 (every x86-64), or AVX2 where the processor
// has it. Every path writes exactly the bytes of encLine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "pcx/pcx_layout.hpp"

namespace pcx {

enum class RowEncoder : std::uint8_t { scalar, sse2, avx2 };

const char* name_of(RowEncoder path);

// The paths this processor can run, slowest first; scalar is always among them.
std::span<const RowEncoder> row_encoders_here();

// The fastest of them, chosen once by a look at the processor.
RowEncoder fastest_row_encoder();

// The most a row can take (every byte counted), and how far past the end of what it
// writes a path may store: its vector stores are whole.
inline constexpr std::size_t kMaxRowBytes = 2 * static_cast<std::size_t>(frame::kFrameWidth);
inline constexpr std::size_t kRowSlack = 32;

// Encodes `count` consecutive rows of frame::kFrameWidth bytes. `out` needs count * kMaxRowBytes +
// kRowSlack bytes of room. Returns where the encoded bytes end. `path` must be one of
// row_encoders_here().
std::uint8_t* encode_rows(RowEncoder path, const std::uint8_t* rows, int count, std::uint8_t* out);

}  // namespace pcx
