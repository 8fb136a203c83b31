// The PCX run-length encoder: encput writes one run, encLine one scan line. Both write
// through any byte writer whose put(byte) returns false when the stream has failed.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace pcx {

// Writes `byte` when `keep` is set; a writer may do this without a branch (put_if).
template <typename Out> bool put_if(Out& out, bool keep, std::uint8_t byte)
{
    if constexpr (requires { out.put_if(keep, byte); }) {
        return out.put_if(keep, byte);
    } else {
        return keep ? out.put(byte) : true;
    }
}

// Writes `cnt` (0-63) copies of `byt`: the byte alone when it can stand for itself once,
// otherwise a count byte first. Returns the bytes written, 0 for nothing or a failure.
template <typename Out> [[gnu::always_inline]] inline std::int16_t encput(std::uint8_t byt, std::uint8_t cnt, Out& fid)
{
    if (cnt == 0) {
        return 0;
    }
    // A byte stands for itself once unless its two top bits are set; anything else needs
    // the count byte first, and a failed count byte ends the run there.
    const bool counted = (cnt != 1) | ((byt & 0xC0) == 0xC0);  // no short circuit: no branch
    if (!put_if(fid, counted, static_cast<std::uint8_t>(0xC0 | cnt))) {
        return 0;
    }
    if (!fid.put(byt)) {
        return 0;
    }
    return counted ? 2 : 1;
}

// Length of the run of bytes equal to inBuff[from] that starts there, at most to inLen.
// Eight bytes are compared at a time: on a flat picture this is what the encoder spends
// its time on.
inline int run_length(const std::uint8_t* inBuff, int from, int inLen)
{
    const std::uint8_t value = inBuff[from];
    const std::uint64_t pattern = 0x0101010101010101ULL * value;
    int end = from + 1;
    while (end + 8 <= inLen) {
        std::uint64_t word;
        std::memcpy(&word, inBuff + end, sizeof word);
        if (std::uint64_t differ = word ^ pattern; differ != 0) {
            // Little-endian: the lowest set bit belongs to the first byte that differs.
            return end + std::countr_zero(differ) / 8 - from;
        }
        end += 8;
    }
    while (end < inLen && inBuff[end] == value) {
        ++end;
    }
    return end - from;
}

// Encodes `inLen` bytes (at least 1) as one scan line. Returns the bytes written, or 0 as
// soon as a run fails to write; the rest of the line is then not written.
//
// A run is flushed the moment it reaches 63, and an equal byte after it starts a new run,
// so a stretch of L equal bytes is written as L / 63 runs of 63 and then one run of
// L % 63 when that is not 0. The loop below writes exactly that, stretch by stretch.
template <typename Out> std::int16_t encLine(const std::uint8_t* inBuff, int inLen, Out& fp)
{
    std::int16_t total = 0;
    for (int i = 0; i < inLen;) {
        const std::uint8_t last = inBuff[i];
        if (i + 1 < inLen && inBuff[i + 1] != last) {
            // A lone byte, the common case on a noisy picture, takes no run scan.
            std::int16_t written = encput(last, 1, fp);
            if (written == 0) {
                return 0;
            }
            total = static_cast<std::int16_t>(total + written);
            ++i;
            continue;
        }
        int length = run_length(inBuff, i, inLen);
        i += length;
        for (; length >= 63; length -= 63) {
            std::int16_t written = encput(last, 63, fp);
            if (written == 0) {
                return 0;
            }
            total = static_cast<std::int16_t>(total + written);
        }
        if (length != 0) {
            std::int16_t written = encput(last, static_cast<std::uint8_t>(length), fp);
            if (written == 0) {
                return 0;
            }
            total = static_cast<std::int16_t>(total + written);
        }
    }
    return total;
}

}  // namespace pcx
