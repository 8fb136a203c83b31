// The simulated card serving a repeated pixel pattern in bulk, against the same accesses
// made one by one (a tap on the bus forces that): the same bytes read, the same card state
// after, from every state a read-out can meet.
#include <gtest/gtest.h>

#include "card/card.hpp"
#include "frame/frame.hpp"
#include "machine/bus/port_bus.hpp"
#include "machine/bus/recording_tap.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/sim_card.hpp"
#include "settings/run_state.hpp"

namespace {

using machine::PortAccess;
using K = PortAccess::Kind;

// A card on its own bus; `observed` puts a tap on the bus, so every access goes singly.
struct Card {
    // The tap goes on in the body, once the members exist. A card built with observed false keeps
    // a bus without a tap, which leaves the bulk path open to it.
    Card(bool observed, std::optional<long> fail_after)
        : sim({768, machine::VideoTiming::instant(), fail_after}, std::make_unique<machine::TestChart>(), clock)
    {
        sim.attach(bus);
        if (observed) {
            bus.set_tap(&tap);
        }
    }
    // Members are built in declaration order, and the card's constructor is handed this clock, so
    // the clock has to stay above sim.
    machine::ManualClock clock;
    machine::PortBus bus;
    machine::SimCard sim;
    machine::RecordingTap tap;
};

// One starting state plus one burst. The line strobes run before the pixel strobes, although the
// fields stand the other way round: {7, 2} means two lines down, then seven pixels along.
struct BulkCase {
    const char* name;
    std::vector<std::uint8_t> commands;  // written to the command port first
    int pixels_before = 0;               // pixel strobes after the commands
    int lines_before = 0;                // line strobes after the commands
    std::size_t times = 512;             // repetitions of the pixel pattern
    std::uint8_t strobe = 0x81;          // the pattern's strobe: only 0x81 is served in bulk
    // How many pictures the card delivers before it fails on purpose; empty means it does not
    // fail. With 1, the return to normal after the first freeze kills it, which is how dead_card
    // gets its state.
    std::optional<long> fail_after;
};

BulkCase from(const char* name, std::vector<std::uint8_t> commands, int pixels = 0, int lines = 0,
              std::size_t times = 512, std::uint8_t strobe = 0x81, std::optional<long> fail_after = std::nullopt)
{
    // The braces fill BulkCase by position, so a field added or moved there must be matched here.
    return {name, std::move(commands), pixels, lines, times, strobe, fail_after};
}

// GoogleTest finds this through the argument's namespace, so it must stay in the same one as
// BulkCase.
void PrintTo(const BulkCase& c, std::ostream* os)
{
    *os << c.name;
}

// Normal mode, freeze, idle, pointer back to the start, idle: the held picture is ready to be read
// from its first pixel.
const std::vector<std::uint8_t> kReadOut = {0x40, 0xC0, 0x80, 0x84, 0x80};

class BulkReadOut : public testing::TestWithParam<BulkCase> {};

TEST_P(BulkReadOut, ReadsAndLeavesTheCardAsTheSingleAccessesDo)
{
    const BulkCase& c = GetParam();
    Card bulk(false, c.fail_after);
    Card single(true, c.fail_after);
    // Both cards get identical single writes here, so a difference found later can come only from
    // the burst.
    for (Card* card : {&bulk, &single}) {
        for (std::uint8_t v : c.commands) {
            card->bus.out(770, v);
        }
        for (int n = 0; n < c.lines_before; ++n) {
            card->bus.out(770, 0x82);
            card->bus.out(770, 0x80);
        }
        for (int n = 0; n < c.pixels_before; ++n) {
            card->bus.out(770, 0x81);
            card->bus.out(770, 0x80);
        }
    }
    // Drops the set-up writes, so that index 0 of the log is the first access of the burst.
    single.tap.log.clear();
    // Room for one pattern only, an in and two outs. The repetitions are a count, so 1030 of them
    // need no more storage than one.
    std::array<machine::PortOp, 3> storage{};
    machine::PortSequence row(storage);
    row.start_pattern();
    row.in(768);
    row.out(770, c.strobe);
    row.out(770, 0x80);
    row.repeat_pattern(c.times);
    // One byte more than will be read, filled with 0x5A, shows a write past the end. It also keeps
    // back() valid when times is 0.
    std::vector<std::uint8_t> bulk_reads(c.times + 1, 0x5A);
    std::vector<std::uint8_t> single_reads(c.times + 1, 0x5A);
    bulk.bus.run(row, bulk_reads.data());
    single.bus.run(row, single_reads.data());

    // Checked with ASSERT because the loop below indexes the log: 512 repetitions must give 1536
    // entries.
    ASSERT_EQ(single.tap.log.size(), 3 * c.times) << "one by one with a tap";
    for (std::size_t k = 0; k < c.times; ++k) {
        // The logged value of the single card is compared with the byte the bulk card stored, so
        // this checks the data as well as the order of accesses.
        ASSERT_EQ(single.tap.log[3 * k], (PortAccess{K::in, 768, bulk_reads[k]})) << "access " << 3 * k;
        ASSERT_EQ(single.tap.log[3 * k + 1], (PortAccess{K::out, 770, c.strobe})) << "access " << 3 * k + 1;
        ASSERT_EQ(single.tap.log[3 * k + 2], (PortAccess{K::out, 770, 0x80})) << "access " << 3 * k + 2;
    }
    EXPECT_EQ(bulk_reads, single_reads);
    EXPECT_EQ(bulk_reads.back(), 0x5A) << "nothing stored past the reads";
    EXPECT_TRUE(bulk.sim.state() == single.sim.state());
    EXPECT_TRUE(std::ranges::equal(bulk.sim.memory(), single.sim.memory()));
    // And what comes next still agrees: the next data read, the status, the next row.
    EXPECT_EQ(bulk.bus.in(768), single.bus.in(768));
    EXPECT_EQ(bulk.bus.in(769), single.bus.in(769));
    // A line strobe right after the burst would expose a read pointer that the bulk path left in
    // the wrong place.
    for (Card* card : {&bulk, &single}) {
        card->bus.out(770, 0x82);
        card->bus.out(770, 0x80);
    }
    EXPECT_TRUE(bulk.sim.state() == single.sim.state());
    EXPECT_EQ(bulk.bus.in(768), single.bus.in(768));
}

// The counts aim at the edges of a 512 by 256 picture: 100 + 512 runs past column 511, 255 line
// strobes reach the last row, and 1030 repetitions are more than two rows. The names become test
// names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    States, BulkReadOut,
    testing::Values(from("row_start", kReadOut), from("mid_row_past_its_end", kReadOut, 100),
                    from("last_column", kReadOut, 511), from("row_already_read", kReadOut, 512),
                    from("last_row", kReadOut, 0, 255), from("past_the_last_row", kReadOut, 0, 256),
                    from("more_than_a_row", kReadOut, 3, 0, 1030), from("once", kReadOut, 7, 2, 1),
                    from("never", kReadOut, 7, 2, 0), from("live_picture", {0x40}),
                    from("frozen_not_reading", {0x40, 0xC0}), from("another_strobe", kReadOut, 0, 0, 40, 0x82),
                    from("dead_card", {0x40, 0xC0, 0x40, 0xC0, 0x80, 0x84, 0x80}, 0, 0, 512, 0x81, 1),
                    from("no_start_strobe", {0x40, 0xC0, 0x80}, 5, 1)),
    [](const testing::TestParamInfo<BulkCase>& info) { return std::string(info.param.name); });

TEST(BulkReadOut, WholeFramesMatchWithAndWithoutATap)
{
    Card bulk(false, std::nullopt);
    Card single(true, std::nullopt);
    settings::RunState state;
    // The second frame starts from whatever state the first read-out left behind.
    for (int frame = 0; frame < 2; ++frame) {
        frame::Frame bulk_frame;
        frame::Frame single_frame;
        ASSERT_TRUE(card::lecture_sram({bulk.bus, bulk.clock}, state, bulk_frame.low(), bulk_frame.hi()));
        ASSERT_TRUE(card::lecture_sram({single.bus, single.clock}, state, single_frame.low(), single_frame.hi()));
        EXPECT_EQ(bulk_frame.imagehi, single_frame.imagehi) << "frame " << frame;
        EXPECT_EQ(bulk_frame.imagelow, single_frame.imagelow) << "frame " << frame;
        EXPECT_TRUE(bulk.sim.state() == single.sim.state()) << "frame " << frame;
        // The first 65536 bytes are the upper 128 rows of 512 pixels, and they must still equal
        // what was read out as imagehi.
        EXPECT_TRUE(std::ranges::equal(bulk.sim.memory().first(65536), bulk_frame.imagehi));
    }
    // A row costs 512 * 3 accesses for its pixels and 2 more, so 256 rows take 393728; with the 9
    // others that is 393737 a frame, and 787474 for both. An extra or missing port access in the
    // read-out breaks this count.
    EXPECT_EQ(single.tap.log.size(), 2 * (2u + 6u + 256u * (512u * 3u + 2u) + 1u));
}

TEST(BulkReadOut, TheFrameMemoryStartsOnACacheLine)
{
    machine::ManualClock clock;
    machine::SimCard sim({}, std::make_unique<machine::TestChart>(), clock);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(sim.memory().data()) % 64, 0u);
}

}  // namespace
