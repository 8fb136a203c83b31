// The simulated card's video output as a monitor sees it: live at the card's timing,
// the frozen frame after 0xC0, live on 0x40, nothing from a dead card.
#include <gtest/gtest.h>

#include "machine/bus/port_bus.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/sim_card.hpp"

namespace {

using namespace std::chrono_literals;
using Signal = machine::VideoOutput::Signal;
using Picture = machine::VideoOutput::Picture;

// Frame n is all n.
class FrameNumbers final : public machine::VideoSource {
public:
    void render(std::uint64_t frame, machine::CardPicture out) override
    {
        std::fill(out.begin(), out.end(), static_cast<std::uint8_t>(frame));
    }
};

struct OutputRig {
    explicit OutputRig(std::optional<long> fail_after = {})
        : card({768, machine::VideoTiming::pal(), fail_after}, std::make_unique<FrameNumbers>(), clock)
    {
        card.attach(bus);
    }
    const machine::VideoOutput& output() const { return card.video_output(); }
    machine::ManualClock clock;
    machine::PortBus bus;
    machine::SimCard card;
};

TEST(VideoOutput, LiveFollowsTheTimingFrozenHoldsLiveAgainOnNormalMode)
{
    OutputRig rig;
    rig.clock.advance(100ms);  // in frame 2 of 40 ms
    EXPECT_EQ(rig.output().now(), (Picture{Signal::live, 2}));
    rig.bus.out(770, 0xC0);
    Picture frozen = rig.output().now();
    EXPECT_EQ(frozen, (Picture{Signal::frozen, 2}));
    rig.clock.advance(1s);
    EXPECT_EQ(rig.output().now(), frozen) << "held however long it stays frozen";
    rig.bus.out(770, 0x40);
    EXPECT_EQ(rig.output().now(), (Picture{Signal::live, 27}));

    std::vector<std::uint8_t> picture(frame::kFrameBytes);
    rig.output().render(frozen, machine::CardPicture(picture.data(), picture.size()));
    EXPECT_EQ(picture.front(), 2);
    EXPECT_EQ(picture.back(), 2);
}

// Never the same picture twice, like a video that has moved on: every render is all n for
// the n-th call.
class NeverTheSame final : public machine::VideoSource {
public:
    void render(std::uint64_t /*frame*/, machine::CardPicture out) override
    {
        std::fill(out.begin(), out.end(), static_cast<std::uint8_t>(++calls));
    }
    int calls = 0;
};

TEST(VideoOutput, AWatchedFreezeShowsTheCardsOwnMemory)
{
    machine::ManualClock clock;
    machine::PortBus bus;
    machine::SimCard card({768, machine::VideoTiming::pal(), std::nullopt}, std::make_unique<NeverTheSame>(), clock);
    card.attach(bus);
    card.video_output().watch();
    bus.out(770, 0xC0);  // the card renders its memory: all 1
    std::vector<std::uint8_t> picture(frame::kFrameBytes);
    for (int look = 0; look < 2; ++look) {
        card.video_output().render(card.video_output().now(), machine::CardPicture(picture.data(), picture.size()));
        EXPECT_EQ(std::count(picture.begin(), picture.end(), 1), 512 * 256) << "look " << look;
    }
    EXPECT_EQ(bus.in(768), 1) << "what the read-out gets";
}

TEST(VideoOutput, ADeadCardSendsNoPicture)
{
    OutputRig rig(1);
    rig.bus.out(770, 0xC0);
    rig.bus.out(770, 0x40);  // the frame after the last it delivers kills it
    EXPECT_EQ(rig.output().now().signal, Signal::none);
    std::vector<std::uint8_t> picture(frame::kFrameBytes, 9);
    rig.output().render(rig.output().now(), machine::CardPicture(picture.data(), picture.size()));
    EXPECT_EQ(std::count(picture.begin(), picture.end(), 0), 512 * 256);
}

}  // namespace
