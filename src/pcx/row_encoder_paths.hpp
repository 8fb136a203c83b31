// The x86 paths behind encode_rows, each in its own file; only row_encoder.cpp calls them.
#pragma once

#include <cstdint>

namespace pcx::paths {

#if defined(__x86_64__)
std::uint8_t* encode_rows_sse2(const std::uint8_t* rows, int count, std::uint8_t* out);
std::uint8_t* encode_rows_avx2(const std::uint8_t* rows, int count, std::uint8_t* out);
#endif

}  // namespace pcx::paths
