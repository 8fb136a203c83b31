// How long a read-out waits for its frame: as long as the camera's slowest of frame period
// and exposure asks, never less than the card's own wait, and --timeout over both.
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "app/frame_wait.hpp"
#include "card/card.hpp"

namespace {

using namespace std::chrono_literals;
using machine::CameraPace;

TEST(FrameWait, FollowsTheCameraNeverBelowTheCardsOwnWaitAndTimeoutOverAll)
{
    const CameraPace fast{CameraPace::Trigger::none, 40ms, 10ms};
    const CameraPace slow{CameraPace::Trigger::none, 2s, 10ms};
    const CameraPace long_exposure{CameraPace::Trigger::software, 0s, 3s};
    struct Case {
        const char* what;
        std::optional<double> timeout;
        const CameraPace* pace;
        machine::Clock::duration expected;
    };
    const std::vector<Case> cases = {
        {"no camera: the card's own", std::nullopt, nullptr, card::kStatusTimeout},
        {"a fast camera: still the card's own", std::nullopt, &fast, card::kStatusTimeout},
        {"half a frame a second: two of its periods", std::nullopt, &slow, 4s},
        {"an exposure longer than the period: two of it", std::nullopt, &long_exposure, 6s},
        {"--timeout below the card's own", 0.25, &slow, 250ms},
        {"--timeout without a camera", 90.5, nullptr, 90500ms},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::frame_wait(c.timeout, c.pace), c.expected) << c.what;
    }
}

}  // namespace
