#include "machine/bus/port_bus.hpp"

#include <algorithm>
#include <stdexcept>

namespace machine {
namespace {

class EmptyBus final : public PortDevice {
public:
    std::uint8_t in(std::uint16_t /*port*/) override { return kEmptyBusByte; }
    void out(std::uint16_t /*port*/, std::uint8_t /*value*/) override {}
};

EmptyBus empty_bus;  // stateless, shared by every bus

}  // namespace

void PortSequence::add(PortOp op)
{
    if (size_ == storage_.size()) {
        throw std::length_error("port sequence longer than its storage");
    }
    storage_[size_++] = op;
    auto* listed = ports_.begin() + port_count_;
    if (std::find(ports_.begin(), listed, op.port) == listed) {
        if (port_count_ == ports_.size()) {
            too_many_ports_ = true;
        } else {
            ports_[port_count_++] = op.port;
        }
    }
}

void PortDevice::run(std::span<const PortOp> ops, std::uint8_t* reads)
{
    for (const PortOp& op : ops) {
        if (op.is_in) {
            *reads++ = in(op.port);
        } else {
            out(op.port, op.value);
        }
    }
}

void PortBus::run(const PortSequence& sequence, std::uint8_t* reads)
{
    std::span<const std::uint16_t> ports = sequence.ports();
    const std::uint8_t owner = ports.empty() ? 0 : owner_[ports.front()];
    bool one_device =
        !ports.empty() && std::all_of(ports.begin(), ports.end(), [&](std::uint16_t p) { return owner_[p] == owner; });
    if (one_device && tap_ == nullptr) {
        devices_[owner]->run(sequence.ops(), reads);
        return;
    }
    for (const PortOp& op : sequence.ops()) {
        if (op.is_in) {
            *reads++ = in(op.port);
        } else {
            out(op.port, op.value);
        }
    }
}

PortBus::PortBus()
{
    devices_[0] = &empty_bus;
}

void PortBus::claim(std::uint16_t first, std::uint32_t count, PortDevice& device)
{
    if (first + count > owner_.size()) {
        throw std::out_of_range("port range past 0xFFFF");
    }
    auto* end = devices_.begin() + static_cast<std::ptrdiff_t>(device_count_);
    std::size_t slot = static_cast<std::size_t>(std::find(devices_.begin(), end, &device) - devices_.begin());
    if (slot == device_count_) {
        if (device_count_ == devices_.size()) {
            throw std::length_error("too many devices on the port bus");
        }
        devices_[device_count_++] = &device;
    }
    std::fill_n(owner_.begin() + first, count, static_cast<std::uint8_t>(slot));
}

void PortBus::release(std::uint16_t first, std::uint32_t count)
{
    if (first + count > owner_.size()) {
        throw std::out_of_range("port range past 0xFFFF");
    }
    std::fill_n(owner_.begin() + first, count, std::uint8_t{0});
}

}  // namespace machine
