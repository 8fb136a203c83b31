/*
 * Works out one wait limit from the given timeout or the camera's pace.
 */
#include "app/frame_wait.hpp"

#include <algorithm>

#include "card/card.hpp"

namespace app {

machine::Clock::duration frame_wait(std::optional<double> timeout_seconds, const machine::CameraPace* pace)
{
    if (timeout_seconds) {
        return std::chrono::duration_cast<machine::Clock::duration>(std::chrono::duration<double>(*timeout_seconds));
    }
    // A frame time of 0.4 s keeps the card's 1 s; 3 s gives 6 s.
    const machine::Clock::duration card = card::kStatusTimeout;
    return pace != nullptr ? std::max(card, 2 * pace->frame_time()) : card;
}

}  // namespace app
