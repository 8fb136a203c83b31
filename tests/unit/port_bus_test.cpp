// The port bus: claims, releases, the empty bus and the tap.
#include <gtest/gtest.h>

#include "machine/bus/port_bus.hpp"
#include "machine/bus/recording_tap.hpp"

namespace {

// A one-byte device: a write stores the byte and a read returns it. last_port keeps the number as
// the bus passed it, which is the full port and not an offset into the claim. The byte starts at
// 0, so a 0xFF read below comes from the empty bus.
struct Register final : machine::PortDevice {
    std::uint8_t value = 0;
    std::uint16_t last_port = 0;
    std::uint8_t in(std::uint16_t port) override
    {
        last_port = port;
        return value;
    }
    void out(std::uint16_t port, std::uint8_t v) override
    {
        last_port = port;
        value = v;
    }
};

TEST(PortBus, DevicesAnswerOnTheirRangeOnly)
{
    machine::PortBus bus;
    Register a;
    Register b;
    // Covers 0x300 to 0x302, so 0x303 is the first port outside: a read there gives 0xFF and a
    // write there must leave a.value at 7.
    bus.claim(0x300, 3, a);
    bus.claim(0xFFFF, 1, b);
    bus.out(0x302, 7);
    EXPECT_EQ(a.value, 7);
    EXPECT_EQ(a.last_port, 0x302);
    EXPECT_EQ(bus.in(0x300), 7);
    EXPECT_EQ(bus.in(0x303), 0xFF);
    bus.out(0x303, 1);
    EXPECT_EQ(a.value, 7);
    bus.out(0xFFFF, 9);
    EXPECT_EQ(b.value, 9);
    bus.release(0x300, 3);
    EXPECT_EQ(bus.in(0x300), 0xFF);
    // One port at 0xFFFF fits, but two would reach 0x10000, past the 16-bit port range.
    EXPECT_THROW(bus.claim(0xFFFF, 2, a), std::out_of_range);
}

TEST(PortBus, TheTapSeesEveryAccessInOrder)
{
    machine::PortBus bus;
    Register a;
    a.value = 5;
    bus.claim(10, 1, a);
    machine::RecordingTap tap;
    bus.set_tap(&tap);
    bus.in(10);
    bus.out(11, 3);
    bus.in(11);
    using K = machine::PortAccess::Kind;
    // Accesses that no device answers are logged too, the read of port 11 with the 0xFF that the
    // bus supplied.
    EXPECT_EQ(tap.log, (std::vector<machine::PortAccess>{{K::in, 10, 5}, {K::out, 11, 3}, {K::in, 11, 0xFF}}));
}

}  // namespace

namespace {

// Counts whether the bus handed it a whole sequence or single accesses.
struct Counter final : machine::PortDevice {
    int singles = 0;
    int sequences = 0;
    // A read returns this and adds one, and a write sets it, so the bytes read reveal the order in
    // which the accesses ran.
    std::uint8_t next = 0;
    std::uint8_t in(std::uint16_t /*port*/) override
    {
        ++singles;
        return next++;
    }
    void out(std::uint16_t /*port*/, std::uint8_t value) override
    {
        ++singles;
        next = value;
    }
    std::uint8_t* run(std::span<const machine::PortOp> pattern, std::size_t times, std::uint8_t* reads) override
    {
        ++sequences;
        // The base class carries out the pattern; the override only counts the hand-over, so
        // results must equal those of single accesses.
        return PortDevice::run(pattern, times, reads);
    }
};

TEST(PortSequence, RunsInOrderAndGoesToTheOwnerWholeWhenItCan)
{
    machine::PortBus bus;
    Counter card;
    bus.claim(0x300, 3, card);
    std::array<machine::PortOp, 5> storage{};
    machine::PortSequence seq(storage);
    seq.out(0x302, 10);
    seq.in(0x300);
    seq.in(0x300);
    seq.out(0x302, 20);
    seq.in(0x301);
    std::uint8_t reads[3] = {};
    bus.run(seq, reads);
    EXPECT_EQ(card.sequences, 1);
    // Writing 10 makes the two reads after it give 10 and 11, and writing 20 makes the last one
    // give 20.
    EXPECT_EQ((std::vector<std::uint8_t>{reads[0], reads[1], reads[2]}), (std::vector<std::uint8_t>{10, 11, 20}));

    // With a tap listening, every access goes through the bus and is seen in order.
    machine::RecordingTap tap;
    bus.set_tap(&tap);
    bus.run(seq, reads);
    EXPECT_EQ(card.sequences, 1);
    using K = machine::PortAccess::Kind;
    // The first run left the counter at 21, but the sequence opens with a write of 10, so the same
    // values come back.
    EXPECT_EQ(
        tap.log,
        (std::vector<machine::PortAccess>{
            {K::out, 0x302, 10}, {K::in, 0x300, 10}, {K::in, 0x300, 11}, {K::out, 0x302, 20}, {K::in, 0x301, 20}}));
}

TEST(PortSequence, PortsOfSeveralDevicesAreRunOneByOne)
{
    machine::PortBus bus;
    Counter a;
    bus.claim(0x300, 1, a);
    std::array<machine::PortOp, 2> storage{};
    machine::PortSequence seq(storage);
    seq.in(0x300);
    seq.in(0x3FF);  // nobody's
    std::uint8_t reads[2] = {};
    bus.run(seq, reads);
    EXPECT_EQ(a.sequences, 0);
    EXPECT_EQ(a.singles, 1);
    // The array starts at zero, so 0xFF shows that the unanswered read was stored and not skipped.
    EXPECT_EQ(reads[1], 0xFF);
    // Both storage entries are taken, so a third access has nowhere to go.
    EXPECT_THROW(seq.in(0x300), std::length_error);
}

TEST(PortSequence, ManyPortsAreRunOneByOne)
{
    machine::PortBus bus;
    Counter a;
    bus.claim(0, 8, a);
    std::array<machine::PortOp, 6> storage{};
    machine::PortSequence seq(storage);
    // One device owns all six ports, so here it is the number of different ports that splits the
    // sequence, not their owners.
    for (std::uint16_t port = 0; port < 6; ++port) {
        seq.out(port, 1);
    }
    std::uint8_t* no_reads = nullptr;
    bus.run(seq, no_reads);
    EXPECT_EQ(a.sequences, 0);
    EXPECT_EQ(a.singles, 6);
}

}  // namespace

namespace {

using K = machine::PortAccess::Kind;

TEST(PortSequence, ARepeatedPatternIsKeptOnceAndRunItsNumberOfTimes)
{
    machine::PortBus bus;
    Counter card;
    bus.claim(0x300, 3, card);
    // Four entries serve eight accesses: one write, a pattern of two run three times, and one
    // read.
    std::array<machine::PortOp, 4> storage{};
    machine::PortSequence seq(storage);
    seq.out(0x302, 1);
    seq.start_pattern();
    seq.in(0x300);
    seq.out(0x302, 5);
    seq.repeat_pattern(3);
    seq.in(0x301);
    ASSERT_EQ(seq.steps().size(), 3u);
    EXPECT_EQ(seq.steps()[1].pattern.size(), 2u);
    EXPECT_EQ(seq.steps()[1].times, 3u);

    std::array<std::uint8_t, 5> whole{};
    bus.run(seq, whole.data());
    EXPECT_EQ(card.sequences, 3) << "each step handed over whole";
    // Only four reads happen: 1 after the first write, 5 twice within the pattern and 5 at the
    // end. The fifth element keeps its initial 0, so nothing was written past the last read.
    EXPECT_EQ(whole, (std::array<std::uint8_t, 5>{1, 5, 5, 5, 0}));

    machine::RecordingTap tap;
    bus.set_tap(&tap);
    std::array<std::uint8_t, 5> single{};
    bus.run(seq, single.data());
    EXPECT_EQ(card.sequences, 3);
    EXPECT_EQ(single, whole);
    EXPECT_EQ(tap.log, (std::vector<machine::PortAccess>{{K::out, 0x302, 1},
                                                         {K::in, 0x300, 1},
                                                         {K::out, 0x302, 5},
                                                         {K::in, 0x300, 5},
                                                         {K::out, 0x302, 5},
                                                         {K::in, 0x300, 5},
                                                         {K::out, 0x302, 5},
                                                         {K::in, 0x301, 5}}));
}

TEST(PortSequence, PatternsThatRunNeverOrAreMisusedAreRefused)
{
    std::array<machine::PortOp, 16> storage{};
    machine::PortSequence seq(storage);
    seq.start_pattern();
    seq.in(1);
    // A count of zero still makes a step, but running it touches no port.
    seq.repeat_pattern(0);
    seq.start_pattern();
    seq.repeat_pattern(4);  // empty: no step
    ASSERT_EQ(seq.steps().size(), 1u);
    EXPECT_EQ(seq.steps()[0].times, 0u);
    machine::PortBus bus;
    Counter card;
    bus.claim(1, 1, card);
    std::uint8_t* no_reads = nullptr;
    bus.run(seq, no_reads);
    EXPECT_EQ(card.singles, 0);

    // No pattern is open at this point; below, a second start is refused while one is open, and
    // that open one can still be closed.
    EXPECT_THROW(seq.repeat_pattern(2), std::logic_error);
    seq.start_pattern();
    EXPECT_THROW(seq.start_pattern(), std::logic_error);
    seq.repeat_pattern(1);
    // Eight steps at most: single accesses between patterns each make one.
    machine::PortSequence many(storage);
    // Each round adds two steps and two operations, so after four rounds the eight steps are used
    // up while half of the 16 entries are free. The throw therefore comes from the step limit.
    for (int step = 0; step < 4; ++step) {
        many.in(1);
        many.start_pattern();
        many.in(1);
        many.repeat_pattern(2);
    }
    EXPECT_THROW(many.in(1), std::length_error);
}

}  // namespace
