// The PC's I/O port space: devices claim port ranges, everything else is an empty ISA bus.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace machine {

// One access of a sequence that runs in order.
struct PortOp {
    std::uint16_t port;
    std::uint8_t value;  // written, for an out
    bool is_in;
};

// A run of accesses repeated in a row, like a string instruction: `pattern` `times` times.
struct PortRepeat {
    std::span<const PortOp> pattern;
    std::size_t times;
};

// Accesses to a few ports, built once and run many times (a row of a frame read-out),
// in storage the caller provides: building and running one allocates nothing. A pattern
// repeated many times is kept once with its count, so that a device can recognise it and
// serve all its repetitions at once.
class PortSequence {
public:
    explicit PortSequence(std::span<PortOp> storage) : storage_(storage) {}
    void in(std::uint16_t port) { add({port, 0, true}); }
    void out(std::uint16_t port, std::uint8_t value) { add({port, value, false}); }
    // The accesses added between start_pattern() and repeat_pattern(n) run n times in a row.
    void start_pattern();
    void repeat_pattern(std::size_t times);
    // The accesses in order: each step's pattern its number of times.
    std::span<const PortRepeat> steps() const { return {steps_.data(), step_count_}; }
    // Every port the accesses use, once each; empty when there are too many to list.
    std::span<const std::uint16_t> ports() const { return {ports_.data(), too_many_ports_ ? 0 : port_count_}; }

private:
    void add(PortOp op);
    std::span<PortOp> storage_;
    std::size_t size_ = 0;
    std::array<PortRepeat, 8> steps_{};
    std::size_t step_count_ = 0;
    bool step_open_ = false;  // the last step still takes single accesses
    std::size_t pattern_start_ = 0;
    bool in_pattern_ = false;
    std::array<std::uint16_t, 4> ports_{};
    std::size_t port_count_ = 0;
    bool too_many_ports_ = false;
};

// A device answering on the ports it has claimed.
class PortDevice {
public:
    virtual ~PortDevice() = default;
    virtual std::uint8_t in(std::uint16_t port) = 0;
    virtual void out(std::uint16_t port, std::uint8_t value) = 0;
    // The pattern's accesses in order, `times` times, each byte read stored at the next
    // place of `reads`; returns the place after the last byte read. A device may serve
    // them itself, to save an indirect call per access or to serve a pattern it knows in
    // bulk; the effect, its own state included, must be that of the same in() and out()
    // calls.
    virtual std::uint8_t* run(std::span<const PortOp> pattern, std::size_t times, std::uint8_t* reads);
};

// Sees every access on the bus, claimed or not, after it has happened.
class PortTap {
public:
    virtual ~PortTap() = default;
    virtual void on_in(std::uint16_t port, std::uint8_t value) = 0;
    virtual void on_out(std::uint16_t port, std::uint8_t value) = 0;
};

// A frame read-out makes about 393,000 accesses, so dispatch is one table load and
// one indirect call; the tap costs a single predictable branch when absent. A sequence
// whose ports all belong to one device is handed to that device whole.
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

    // The same as an in() or out() for each access in order; each byte read is stored at
    // the next place of `reads`. With a tap, or ports of several devices, it is exactly that:
    // the tap sees every access, one by one.
    void run(const PortSequence& sequence, std::uint8_t* reads);

private:
    std::array<PortDevice*, 256> devices_{};  // [0] is the empty bus
    std::size_t device_count_ = 1;
    std::array<std::uint8_t, 65536> owner_{};
    PortTap* tap_ = nullptr;
};

// What a port reads with no device behind it: the data lines float high.
inline constexpr std::uint8_t kEmptyBusByte = 0xFF;

}  // namespace machine
