// Where the runs of a scan line start, as a bitmap the vector paths fill, and the runs
// written from it one at a time by the rule of encLine.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "pcx/pcx_layout.hpp"

namespace pcx::paths {

// Bit i is set when a run starts at byte i; bit frame::kFrameWidth stands for the row's end, and the
// word after it is 0, so that 64 bits can be read from any position up to frame::kFrameWidth.
struct RowStarts {
    static constexpr int kWords = frame::kFrameWidth / 64;
    std::array<std::uint64_t, kWords + 2> word{};

    void end_row()
    {
        word[kWords] = 1;
        word[kWords + 1] = 0;
    }

    // The 64 bits from position `from` (at most frame::kFrameWidth) on, without a branch: the two
    // shifts of the higher word make 64 - shift, which is 64 (nothing) for a shift of 0.
    std::uint64_t bits_from(int from) const
    {
        const auto w = static_cast<std::size_t>(from / 64);
        const int shift = from % 64;
        return (word[w] >> shift) | ((word[w + 1] << 1) << (63 - shift));
    }

    // The first start after `from` (frame::kFrameWidth for the row's end).
    int next_after(int from) const
    {
        for (int at = from + 1;; at += 64) {
            if (std::uint64_t bits = bits_from(at); bits != 0) {
                return at + std::countr_zero(bits);
            }
        }
    }
};

// One stretch of `length` (1 to frame::kFrameWidth) bytes `value`: runs of 63 while it lasts, then the
// rest, a lone byte standing for itself unless its two top bits are set.
inline void put_stretch(std::uint8_t*& out, std::uint8_t value, int length)
{
    if (length >= 63) [[unlikely]] {
        do {
            out[0] = 0xFF;
            out[1] = value;
            out += 2;
            length -= 63;
        } while (length >= 63);
        if (length == 0) {
            return;
        }
    }
    const bool counted = length != 1 || (value & 0xC0) == 0xC0;
    out[0] = static_cast<std::uint8_t>(0xC0 | length);
    out += counted ? 1 : 0;
    out[0] = value;
    ++out;
}

// A byte that is a stretch of its own, without a branch: the count byte is written and
// kept only when the value's two top bits are set.
inline void put_lone(std::uint8_t*& out, std::uint8_t value)
{
    out[0] = 0xC1;
    out += (value & 0xC0) == 0xC0 ? 1 : 0;
    out[0] = value;
    ++out;
}

// Every stretch of the row, in order, from the bitmap. Where all 64 bytes of a word start
// stretches (most of a noisy picture), all but the last stand alone and are written
// without looking for their ends.
inline std::uint8_t* put_row(const std::uint8_t* row, const RowStarts& starts, std::uint8_t* out)
{
    int start = 0;
    for (int w = 0; w <= RowStarts::kWords; ++w) {
        std::uint64_t bits = starts.word[static_cast<std::size_t>(w)];
        if (bits == ~std::uint64_t{0}) {
            const int first = w * 64;
            if (first > start) {
                put_stretch(out, row[start], first - start);
            }
            for (int i = first; i < first + 63; ++i) {
                put_lone(out, row[i]);
            }
            start = first + 63;
            continue;
        }
        if (w == 0) {
            bits &= ~std::uint64_t{1};  // the first stretch is already open
        }
        while (bits != 0) {
            const int next = w * 64 + std::countr_zero(bits);
            bits &= bits - 1;
            put_stretch(out, row[start], next - start);
            start = next;
        }
    }
    return out;
}

}  // namespace pcx::paths
