// The port bus: claims, releases, the empty bus and the tap.
#include <gtest/gtest.h>

#include "machine/port_bus.hpp"
#include "machine/recording_tap.hpp"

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
