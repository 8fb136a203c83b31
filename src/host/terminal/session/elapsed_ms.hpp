// Milliseconds on the monotonic clock, for the hand-back's bounded waits: async-signal-safe.
#pragma once

#include <ctime>

namespace host::terminal {

inline timespec monotonic_now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

inline long elapsed_ms(const timespec& since)
{
    const timespec now = monotonic_now();
    return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1'000'000;
}

}  // namespace host::terminal
