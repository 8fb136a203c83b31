// The simulated card's video timings, one row each: the name --timing takes and the
// capture records give, the timing the card follows, and the caption's words for it.
#pragma once

#include <span>
#include <string_view>

#include "machine/grabber/video_timing.hpp"

namespace app {

enum class Timing { pal, ntsc, instant };

struct TimingRow {
    Timing timing;
    const char* name;  // as --timing takes it and a record writes it
    machine::VideoTiming video;
    std::string_view caption;  // looked up where the caption is made
};

// In --help's order, the default first.
std::span<const TimingRow> timing_table();

const TimingRow& timing_row(Timing timing);

}  // namespace app
