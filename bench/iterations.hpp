// A benchmark's fixed iteration count and a series' length, or one and a few when
// FRAMEGRAB_BENCH_ONCE is set: the check that every benchmark still builds and runs then
// takes seconds, not minutes.
#pragma once

#include <cstdlib>

namespace bench {

inline bool once()
{
    return std::getenv("FRAMEGRAB_BENCH_ONCE") != nullptr;
}

inline int fixed_iterations(int wanted)
{
    return once() ? 1 : wanted;
}

// The images of a series: 999, as the operator's longest, or a few for a run once.
inline int series_images()
{
    return once() ? 9 : 999;
}

}  // namespace bench
