// The AVX2 path: thirty-two bytes at a time find where the stretches start; then, sixteen
// bytes at a time, each start's length comes from the next start by a running minimum,
// and the kept count and value bytes are packed together with a shuffle. A block whose
// last stretch is longer than a run is written stretch by stretch instead.
#if defined(__x86_64__)

#include <immintrin.h>

#include "pcx/row_encoder_paths.hpp"
#include "pcx/row_starts.hpp"

// Code in this file runs only after the processor check has found AVX2.
#define FRAMEGRAB_AVX2 gnu::target("avx2,bmi,popcnt")

namespace pcx::paths {
namespace {

// For each 8-bit mask, the positions of its set bits in order, one per byte: the shuffle
// that packs the kept bytes of eight to the front.
constexpr std::array<std::uint64_t, 256> make_pack_order()
{
    std::array<std::uint64_t, 256> order{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        std::uint64_t positions = 0;
        int kept = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((mask & (1U << bit)) != 0) {
                positions |= std::uint64_t{bit} << (8 * kept++);
            }
        }
        order[mask] = positions;
    }
    return order;
}

constexpr std::array<std::uint64_t, 256> kPackOrder = make_pack_order();

[[FRAMEGRAB_AVX2]] void find_starts(const std::uint8_t* row, RowStarts& starts)
{
    for (int at = 0; at < frame::kFrameWidth; at += 32) {
        std::uint32_t begins = 0;
        if (at == 0) {
            // Bytes 1 to 32 against their left neighbours; byte 0 always starts a stretch.
            const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 1));
            const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
            begins = ~(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(here, left))) << 1);
        } else {
            const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + at));
            const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + at - 1));
            begins = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(here, left)));
        }
        std::uint64_t& word = starts.word[static_cast<std::size_t>(at / 64)];
        word = at % 64 == 0 ? begins : word | (std::uint64_t{begins} << 32);
    }
    starts.end_row();
}

// The kept bytes among the eight of `bytes` from `first` (0 or 8), packed at `out`.
[[FRAMEGRAB_AVX2]] inline void pack_eight(__m128i bytes, unsigned keep, std::uint64_t first, std::uint8_t* out)
{
    const __m128i order =
        _mm_cvtsi64_si128(static_cast<long long>(kPackOrder[keep & 0xFF] + first * 0x0101010101010101ULL));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, order));
}

// The stretches that start among the sixteen bytes from `at`, whose starts are `begins`.
[[FRAMEGRAB_AVX2]] std::uint8_t* put_block(const std::uint8_t* row, const RowStarts& starts, int at, unsigned begins,
                                           std::uint8_t* out)
{
    const std::uint64_t later = starts.bits_from(at + 16);
    const int beyond = at + 16 + (later != 0 ? std::countr_zero(later) : 64);
    const int last = at + std::bit_width(begins) - 1;
    if (beyond - last > 63) [[unlikely]] {
        // The last stretch may need runs of 63: write the block's stretches one by one.
        for (unsigned rest = begins; rest != 0;) {
            const int start = at + std::countr_zero(rest);
            rest &= rest - 1;
            const int next = rest != 0 ? at + std::countr_zero(rest) : starts.next_after(start);
            put_stretch(out, row[start], next - start);
        }
        return out;
    }
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // Each lane's start bit as a whole byte.
    const __m128i select = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m128i spread = _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(begins)),
                                            _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
    const __m128i is_start = _mm_cmpeq_epi8(_mm_and_si128(spread, select), select);
    // The next start after each lane: a running minimum from the right over the starts'
    // positions, with the first start after the block coming in from beyond.
    const __m128i from_beyond = _mm_set1_epi8(static_cast<char>(beyond - at));
    const __m128i positions = _mm_blendv_epi8(_mm_set1_epi8(127), lanes, is_start);
    __m128i next = _mm_alignr_epi8(from_beyond, positions, 1);
    next = _mm_min_epu8(next, _mm_alignr_epi8(from_beyond, next, 1));
    next = _mm_min_epu8(next, _mm_alignr_epi8(from_beyond, next, 2));
    next = _mm_min_epu8(next, _mm_alignr_epi8(from_beyond, next, 4));
    next = _mm_min_epu8(next, _mm_alignr_epi8(from_beyond, next, 8));
    const __m128i length = _mm_sub_epi8(next, lanes);
    const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
    const __m128i count_bytes = _mm_or_si128(length, _mm_set1_epi8(static_cast<char>(0xC0)));
    // A count byte goes first unless the stretch is one byte that stands for itself.
    const __m128i top_bits = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i marked = _mm_cmpeq_epi8(_mm_and_si128(values, top_bits), top_bits);
    const __m128i single = _mm_cmpeq_epi8(length, _mm_set1_epi8(1));
    const __m128i counted = _mm_andnot_si128(_mm_andnot_si128(marked, single), is_start);
    const __m128i low = _mm_unpacklo_epi8(count_bytes, values);
    const __m128i high = _mm_unpackhi_epi8(count_bytes, values);
    const auto keep_low = static_cast<unsigned>(_mm_movemask_epi8(_mm_unpacklo_epi8(counted, is_start)));
    const auto keep_high = static_cast<unsigned>(_mm_movemask_epi8(_mm_unpackhi_epi8(counted, is_start)));
    // Where each group of eight goes depends only on the counts before it, so the four
    // stores do not wait for one another.
    const unsigned keep = keep_low | (keep_high << 16);
    pack_eight(low, keep, 0, out);
    pack_eight(low, keep >> 8, 8, out + _mm_popcnt_u32(keep & 0xFFU));
    pack_eight(high, keep >> 16, 0, out + _mm_popcnt_u32(keep & 0xFFFFU));
    pack_eight(high, keep >> 24, 8, out + _mm_popcnt_u32(keep & 0xFFFFFFU));
    return out + _mm_popcnt_u32(keep);
}

}  // namespace

[[FRAMEGRAB_AVX2]] std::uint8_t* encode_rows_avx2(const std::uint8_t* rows, int count, std::uint8_t* out)
{
    RowStarts starts;
    for (int r = 0; r < count; ++r) {
        const std::uint8_t* row = rows + static_cast<std::size_t>(r) * frame::kFrameWidth;
        find_starts(row, starts);
        for (int at = 0; at < frame::kFrameWidth; at += 16) {
            const auto begins =
                static_cast<unsigned>(starts.word[static_cast<std::size_t>(at / 64)] >> (at % 64)) & 0xFFFFU;
            if (begins != 0) {
                out = put_block(row, starts, at, begins, out);
            }
        }
    }
    return out;
}

}  // namespace pcx::paths

#endif
