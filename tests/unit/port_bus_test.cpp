// The port bus: claims, releases, the empty bus and the tap.
#include <gtest/gtest.h>

#include "machine/bus/port_bus.hpp"
#include "machine/bus/recording_tap.hpp"

namespace {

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
    EXPECT_EQ(tap.log, (std::vector<machine::PortAccess>{{K::in, 10, 5}, {K::out, 11, 3}, {K::in, 11, 0xFF}}));
}

}  // namespace

namespace {

// Counts whether the bus handed it a whole sequence or single accesses.
struct Counter final : machine::PortDevice {
    int singles = 0;
    int sequences = 0;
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
    void run(std::span<const machine::PortOp> ops, std::uint8_t* reads) override
    {
        ++sequences;
        PortDevice::run(ops, reads);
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
    EXPECT_EQ((std::vector<std::uint8_t>{reads[0], reads[1], reads[2]}), (std::vector<std::uint8_t>{10, 11, 20}));

    // With a tap listening, every access goes through the bus and is seen in order.
    machine::RecordingTap tap;
    bus.set_tap(&tap);
    bus.run(seq, reads);
    EXPECT_EQ(card.sequences, 1);
    using K = machine::PortAccess::Kind;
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
    EXPECT_EQ(reads[1], 0xFF);
    EXPECT_THROW(seq.in(0x300), std::length_error);
}

TEST(PortSequence, ManyPortsAreRunOneByOne)
{
    machine::PortBus bus;
    Counter a;
    bus.claim(0, 8, a);
    std::array<machine::PortOp, 6> storage{};
    machine::PortSequence seq(storage);
    for (std::uint16_t port = 0; port < 6; ++port) {
        seq.out(port, 1);
    }
    std::uint8_t* no_reads = nullptr;
    bus.run(seq, no_reads);
    EXPECT_EQ(a.sequences, 0);
    EXPECT_EQ(a.singles, 6);
}

}  // namespace
