// The bounds of a capture's frame queue: in frames and in memory, with what rides beside
// each picture counted; what finds it full is dropped and counted, and a frame taken off
// makes room again.
#include <gtest/gtest.h>
#include <vector>

#include "machine/grabber/frame_queue.hpp"

namespace {

TEST(FrameQueue, HoldsAtMostItsFramesAndItsBytesAndCountsWhatItDrops)
{
    constexpr std::size_t kBeside = 1000;  // a source's own picture held with each frame
    struct Case {
        const char* what;
        std::size_t capacity;
        std::size_t bytes;
        std::size_t beside;
        std::size_t held;
    };
    const std::vector<Case> cases = {
        {"bounded in number", 3, machine::FrameQueue<int>::kDefaultBytes, kBeside, 3},
        {"bounded in memory", 64, 2 * (frame::kFrameBytes + kBeside) + kBeside, kBeside, 2},
        {"the card's pictures alone fit the memory", 64, 2 * frame::kFrameBytes, 0, 2},
    };
    std::vector<std::uint8_t> picture(frame::kFrameBytes);
    std::vector<std::uint8_t> out(frame::kFrameBytes);
    for (const Case& c : cases) {
        machine::FrameQueue<int> queue(c.capacity, c.bytes);
        for (int n = 1; n <= 5; ++n) {
            picture.assign(picture.size(), static_cast<std::uint8_t>(n));
            EXPECT_EQ(queue.push(picture, n, c.beside), static_cast<std::size_t>(n) <= c.held) << c.what << " " << n;
        }
        EXPECT_EQ(queue.size(), c.held) << c.what;
        EXPECT_EQ(queue.dropped(), 5 - c.held) << c.what;
        int facts = 0;
        ASSERT_TRUE(queue.pop(out, facts)) << c.what;
        EXPECT_EQ(facts, 1) << c.what << ": the oldest first";
        EXPECT_EQ(out[0], 1) << c.what;
        EXPECT_TRUE(queue.push(picture, 6, c.beside)) << c.what << ": a frame taken off makes room";
        queue.clear();
        EXPECT_TRUE(queue.empty()) << c.what;
        EXPECT_EQ(queue.dropped(), 0U) << c.what;
    }
}

}  // namespace
