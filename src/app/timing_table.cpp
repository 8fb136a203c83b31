/*
 * Keeps the timing rows in one constant array, listed in order or indexed by the enum's value; a
 * compile-time check keeps the two in step.
 */
#include "app/timing_table.hpp"

#include <array>
#include <cstddef>

#include "text/translate.hpp"

namespace app {
namespace {

constexpr std::array<TimingRow, 3> kTimings{{
    {Timing::pal, "pal", machine::VideoTiming::pal(), text::N_("PAL 25 images/s")},
    {Timing::ntsc, "ntsc", machine::VideoTiming::ntsc(), text::N_("NTSC 29,97 images/s")},
    {Timing::instant, "instant", machine::VideoTiming::instant(), text::N_("sans attente vidéo")},
}};

constexpr bool in_timing_order()
{
    for (std::size_t i = 0; i < kTimings.size(); ++i) {
        if (kTimings[i].timing != static_cast<Timing>(i)) {
            return false;
        }
    }
    return true;
}
static_assert(in_timing_order(), "a timing's row is found by its value");

}  // namespace

std::span<const TimingRow> timing_table()
{
    return kTimings;
}

const TimingRow& timing_row(Timing timing)
{
    // The check covers existing rows only: for a value past the last one, at() throws instead of
    // reading outside the array.
    return kTimings.at(static_cast<std::size_t>(timing));
}

}  // namespace app
