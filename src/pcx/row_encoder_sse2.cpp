// The SSE2 path: sixteen bytes compared with their left neighbours at a time find where
// the stretches start; the stretches are then written one by one.
#if defined(__x86_64__)

#include <emmintrin.h>

#include "pcx/row_encoder_paths.hpp"
#include "pcx/row_starts.hpp"

namespace pcx::paths {
namespace {

void find_starts(const std::uint8_t* row, RowStarts& starts)
{
    for (int at = 0; at < frame::kFrameWidth; at += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
        // The first byte has no left neighbour inside the row: it always starts a stretch.
        const __m128i left =
            at == 0 ? _mm_slli_si128(here, 1) : _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at - 1));
        auto begins = static_cast<std::uint64_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(here, left)) & 0xFFFF);
        if (at == 0) {
            begins |= 1;
        }
        std::uint64_t& word = starts.word[static_cast<std::size_t>(at / 64)];
        word = (at % 64 == 0 ? 0 : word) | (begins << (at % 64));
    }
    starts.end_row();
}

}  // namespace

std::uint8_t* encode_rows_sse2(const std::uint8_t* rows, int count, std::uint8_t* out)
{
    RowStarts starts;
    for (int r = 0; r < count; ++r) {
        const std::uint8_t* row = rows + static_cast<std::size_t>(r) * frame::kFrameWidth;
        find_starts(row, starts);
        out = put_row(row, starts, out);
    }
    return out;
}

}  // namespace pcx::paths

#endif
