/*
 * Picks a row encoder that suits the processor and runs it. The processor is examined once, on
 * first use, and the resulting list, slowest path first, answers both which paths exist and which
 * is fastest. Encoding dispatches on the requested path and throws for one that cannot run here.
 */
#include "pcx/row_encoder.hpp"

#include <array>
#include <stdexcept>

#include "pcx/encoder.hpp"
#include "pcx/row_encoder_paths.hpp"

namespace pcx {
namespace {

// encLine's writer for memory known to be large enough: never fails, never branches.
struct MemoryOut {
    explicit MemoryOut(std::uint8_t* start) : next(start) {}
    std::uint8_t* next;
    bool put(std::uint8_t byte)
    {
        *next++ = byte;
        return true;
    }
    // Stores the byte in any case and steps past it only when it is kept, so the next write covers
    // a dropped one. Even a dropped byte needs room at `next`.
    bool put_if(bool keep, std::uint8_t byte)
    {
        *next = byte;
        next += keep ? 1 : 0;
        return true;
    }
};

std::uint8_t* encode_rows_scalar(const std::uint8_t* rows, int count, std::uint8_t* out)
{
    MemoryOut writer{out};
    for (int r = 0; r < count; ++r) {
        encLine(rows + static_cast<std::size_t>(r) * frame::kFrameWidth, frame::kFrameWidth, writer);
    }
    return writer.next;
}

struct Paths {
    std::array<RowEncoder, 3> list{};
    std::size_t count = 0;
};

Paths look_at_processor()
{
    Paths p;
    p.list[p.count++] = RowEncoder::scalar;
#if defined(__x86_64__)
    p.list[p.count++] = RowEncoder::sse2;
    __builtin_cpu_init();
    // The AVX2 path is compiled for all three features, so AVX2 alone is not enough.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt")) {
        p.list[p.count++] = RowEncoder::avx2;
    }
#endif
    return p;
}

const Paths& paths_here()
{
    // Initialised once, even with several threads calling, and alive until the program ends, so
    // the spans handed out stay valid.
    static const Paths paths = look_at_processor();
    return paths;
}

}  // namespace

const char* name_of(RowEncoder path)
{
    switch (path) {
    case RowEncoder::scalar:
        return "scalar";
    case RowEncoder::sse2:
        return "sse2";
    case RowEncoder::avx2:
        return "avx2";
    }
    return "?";
}

std::span<const RowEncoder> row_encoders_here()
{
    const Paths& p = paths_here();
    return {p.list.data(), p.count};
}

RowEncoder fastest_row_encoder()
{
    // The list always holds scalar, so back() has an element to return.
    return row_encoders_here().back();
}

std::uint8_t* encode_rows(RowEncoder path, const std::uint8_t* rows, int count, std::uint8_t* out)
{
    switch (path) {
    case RowEncoder::scalar:
        return encode_rows_scalar(rows, count, out);
#if defined(__x86_64__)
    case RowEncoder::sse2:
        return paths::encode_rows_sse2(rows, count, out);
    case RowEncoder::avx2:
        // AVX2 is last in the list whenever it is there, so comparing with the fastest path tells
        // whether it may run; otherwise control falls to the throw.
        if (fastest_row_encoder() == RowEncoder::avx2) {
            return paths::encode_rows_avx2(rows, count, out);
        }
        break;
#endif
    default:
        break;
    }
    throw std::invalid_argument(std::string("the ") + name_of(path) + " row encoder does not run on this processor");
}

}  // namespace pcx
