// The PC's I/O port space: devices claim port ranges, everything else is an empty ISA bus.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

// A device answering on the ports it has claimed.
class PortDevice {
public:
    virtual ~PortDevice() = default;
    virtual std::uint8_t in(std::uint16_t port) = 0;
    virtual void out(std::uint16_t port, std::uint8_t value) = 0;
};

// Sees every access on the bus, claimed or not, after it has happened.
class PortTap {
public:
    virtual ~PortTap() = default;
    virtual void on_in(std::uint16_t port, std::uint8_t value) = 0;
    virtual void on_out(std::uint16_t port, std::uint8_t value) = 0;
};

// A frame read-out makes about 393,000 accesses, so dispatch is one table load and
// one indirect call; the tap costs a single predictable branch when absent.
class PortBus {
public:
    PortBus();
    PortBus(const PortBus&) = delete;
    PortBus& operator=(const PortBus&) = delete;

    // Claims ports [first, first + count) for the device, replacing any earlier claim.
    // The device must outlive the bus or be released first.
    void claim(std::uint16_t first, std::uint32_t count, PortDevice& device);
    void release(std::uint16_t first, std::uint32_t count);
    void set_tap(PortTap* tap) { tap_ = tap; }
    bool tapped() const { return tap_ != nullptr; }
    // The device answering at a port (the empty bus when none claimed it), for a caller
    // that makes many accesses while no claim can change.
    PortDevice& device_at(std::uint16_t port) const { return *devices_[owner_[port]]; }

    std::uint8_t in(std::uint16_t port)
    {
        std::uint8_t value = devices_[owner_[port]]->in(port);
        if (tap_ != nullptr) {
            tap_->on_in(port, value);
        }
        return value;
    }

    void out(std::uint16_t port, std::uint8_t value)
    {
        devices_[owner_[port]]->out(port, value);
        if (tap_ != nullptr) {
            tap_->on_out(port, value);
        }
    }

private:
    std::array<PortDevice*, 256> devices_{};  // [0] is the empty bus
    std::size_t device_count_ = 1;
    std::array<std::uint8_t, 65536> owner_{};
    PortTap* tap_ = nullptr;
};

// What a port reads with no device behind it: the data lines float high.
inline constexpr std::uint8_t kEmptyBusByte = 0xFF;

}  // namespace machine
