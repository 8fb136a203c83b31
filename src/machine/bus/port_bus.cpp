/*
 * Builds short programs of port accesses and runs them on the bus, where a table of 65536 entries
 * maps each port to a device slot. A sequence is kept as steps, each a slice of the caller's
 * storage with a repeat count. When one device owns all the listed ports and no tap is set, it
 * gets each step in one call; otherwise each access goes through the bus's own in() or out().
 */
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
    storage_[size_] = op;
    if (step_open_) {
        PortRepeat& last = steps_[step_count_ - 1];
        // The step's accesses are the last ones in storage, so its slice grows at the end: with
        // size_ 5 and a slice of 2, it becomes the 3 accesses from index 3.
        last.pattern = storage_.subspan(size_ - last.pattern.size(), last.pattern.size() + 1);
    } else {
        if (step_count_ == steps_.size()) {
            throw std::length_error("port sequence with too many steps");
        }
        steps_[step_count_++] = {storage_.subspan(size_, 1), 1};
        step_open_ = true;
    }
    ++size_;
    auto* listed = ports_.begin() + port_count_;
    if (std::find(ports_.begin(), listed, op.port) == listed) {
        if (port_count_ == ports_.size()) {
            // A fifth distinct port makes ports() empty, which sends PortBus::run down the
            // access-by-access path.
            too_many_ports_ = true;
        } else {
            ports_[port_count_++] = op.port;
        }
    }
}

void PortSequence::start_pattern()
{
    if (in_pattern_) {
        throw std::logic_error("port pattern started twice");
    }
    // Closing the step makes the next access open a new one, so accesses added before the pattern
    // are not repeated with it.
    step_open_ = false;
    in_pattern_ = true;
    pattern_start_ = step_count_;
}

void PortSequence::repeat_pattern(std::size_t times)
{
    if (!in_pattern_) {
        throw std::logic_error("port pattern repeated without a start");
    }
    in_pattern_ = false;
    step_open_ = false;
    // Without this return the count would land on the step before the pattern.
    if (step_count_ == pattern_start_) {
        return;  // an empty pattern
    }
    steps_[step_count_ - 1].times = times;
}

std::uint8_t* PortDevice::run(std::span<const PortOp> pattern, std::size_t times, std::uint8_t* reads)
{
    for (; times > 0; --times) {
        for (const PortOp& op : pattern) {
            if (op.is_in) {
                *reads++ = in(op.port);
            } else {
                out(op.port, op.value);
            }
        }
    }
    return reads;
}

void PortBus::run(const PortSequence& sequence, std::uint8_t* reads)
{
    std::span<const std::uint16_t> ports = sequence.ports();
    const std::uint8_t owner = ports.empty() ? 0 : owner_[ports.front()];
    bool one_device =
        !ports.empty() && std::all_of(ports.begin(), ports.end(), [&](std::uint16_t p) { return owner_[p] == owner; });
    if (one_device && tap_ == nullptr) {
        for (const PortRepeat& step : sequence.steps()) {
            reads = devices_[owner]->run(step.pattern, step.times, reads);
        }
        return;
    }
    for (const PortRepeat& step : sequence.steps()) {
        for (std::size_t n = 0; n < step.times; ++n) {
            for (const PortOp& op : step.pattern) {
                if (op.is_in) {
                    *reads++ = in(op.port);
                } else {
                    out(op.port, op.value);
                }
            }
        }
    }
}

PortBus::PortBus()
{
    // owner_ starts as all zeros, so slot 0 must hold the empty bus for unclaimed ports.
    devices_[0] = &empty_bus;
}

void PortBus::claim(std::uint16_t first, std::uint32_t count, PortDevice& device)
{
    if (first + count > owner_.size()) {
        throw std::out_of_range("port range past 0xFFFF");
    }
    auto* end = devices_.begin() + static_cast<std::ptrdiff_t>(device_count_);
    // A device claiming a second range keeps its slot; run() relies on this, as it compares slots,
    // not devices.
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
    // The ports go back to slot 0, while the device keeps its place in devices_.
    std::fill_n(owner_.begin() + first, count, std::uint8_t{0});
}

}  // namespace machine
