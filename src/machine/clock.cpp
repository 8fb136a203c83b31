/*
 * Backs the machine's clock with the system's steady one, whose readings never go backwards and
 * mean something only as differences.
 */
#include "machine/clock.hpp"

#include <thread>

namespace machine {

Clock::duration SteadyClock::now() const
{
    return std::chrono::duration_cast<duration>(std::chrono::steady_clock::now().time_since_epoch());
}

void SteadyClock::pause(duration d) const
{
    std::this_thread::sleep_for(d);
}

}  // namespace machine
