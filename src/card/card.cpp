#include "card/card.hpp"

#include "machine/card_registers.hpp"

namespace card {
namespace {

namespace reg = machine::card_registers;

// The clock is looked at every so many status reads, to keep the wait itself tight.
constexpr unsigned kReadsPerClockCheck = 64;

void strobe(machine::PortBus& bus, std::uint16_t cmde_port, std::uint8_t value)
{
    bus.out(cmde_port, value);
    bus.out(cmde_port, reg::kIdle);
}

// The data and command ports of a read-out, looked up once: nothing claims or releases a
// port while a frame is read, and the lookup is a third of the cost of an access.
class ReadOutPorts {
public:
    ReadOutPorts(machine::PortBus& bus, const settings::RunState& state)
        : data_(bus.device_at(state.data_port)), cmde_(bus.device_at(state.cmde_port)),
          data_port_(state.data_port), cmde_port_(state.cmde_port)
    {
    }
    std::uint8_t read_data() { return data_.in(data_port_); }
    void strobe(std::uint8_t value)
    {
        cmde_.out(cmde_port_, value);
        cmde_.out(cmde_port_, reg::kIdle);
    }

private:
    machine::PortDevice& data_;
    machine::PortDevice& cmde_;
    std::uint16_t data_port_;
    std::uint16_t cmde_port_;
};

// The same accesses through the bus, so that a tap sees each of them.
class TappedPorts {
public:
    TappedPorts(machine::PortBus& bus, const settings::RunState& state)
        : bus_(bus), data_port_(state.data_port), cmde_port_(state.cmde_port)
    {
    }
    std::uint8_t read_data() { return bus_.in(data_port_); }
    void strobe(std::uint8_t value) { card::strobe(bus_, cmde_port_, value); }

private:
    machine::PortBus& bus_;
    std::uint16_t data_port_;
    std::uint16_t cmde_port_;
};

template <typename Ports>
void read_half(Ports& ports, settings::Half half)
{
    std::size_t index = 0;
    for (int line = 1; line <= settings::kHalfRows; ++line) {
        for (int pixel = 1; pixel <= settings::kFrameWidth; ++pixel) {
            half[index++] = ports.read_data();
            ports.strobe(reg::kPixelStrobe);
        }
        ports.strobe(reg::kLineStrobe);
    }
}

template <typename Ports>
void read_frame(Ports ports, settings::Half pimagelow, settings::Half pimagehi)
{
    read_half(ports, pimagehi);
    read_half(ports, pimagelow);
}

}  // namespace

bool wait_for_status(CardLink card, const settings::RunState& state)
{
    const machine::Clock::duration deadline = card.clock.now() + kStatusTimeout;
    for (unsigned reads = 1;; ++reads) {
        if (card.bus.in(state.ctrl_port) == 0) {
            return true;
        }
        if (reads % kReadsPerClockCheck == 0 && card.clock.now() >= deadline) {
            return false;
        }
    }
}

bool freeze(CardLink card, const settings::RunState& state)
{
    if (!wait_for_status(card, state)) {
        return false;
    }
    card.bus.out(state.cmde_port, reg::kFreeze);
    return true;
}

void release(CardLink card, const settings::RunState& state)
{
    card.bus.out(state.cmde_port, reg::kNormal);
}

bool lecture_sram(CardLink card, const settings::RunState& state, settings::Half pimagelow, settings::Half pimagehi)
{
    card.bus.out(state.cmde_port, reg::kNormal);
    if (!freeze(card, state)) {
        return false;
    }
    card.bus.out(state.cmde_port, reg::kIdle);
    strobe(card.bus, state.cmde_port, reg::kLineStrobe);
    strobe(card.bus, state.cmde_port, reg::kStartStrobe);
    if (card.bus.tapped()) {
        read_frame(TappedPorts(card.bus, state), pimagelow, pimagehi);
    } else {
        read_frame(ReadOutPorts(card.bus, state), pimagelow, pimagehi);
    }
    card.bus.out(state.cmde_port, reg::kNormal);
    return true;
}

}  // namespace card
