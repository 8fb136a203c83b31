// The real card through the host's I/O ports (x86 Linux): access is taken once, at
// start-up, for the window of base addresses the configuration dialog offers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "machine/bus/port_bus.hpp"

namespace host {

// The system calls behind port access, so that tests can stand in for them.
class PortIo {
public:
    virtual ~PortIo() = default;
    // 0, or -1 with errno set, as ioperm(2).
    virtual int ioperm(unsigned long from, unsigned long count, int on) = 0;
    virtual std::uint8_t inb(std::uint16_t port) = 0;
    virtual void outb(std::uint8_t value, std::uint16_t port) = 0;
};

// ioperm and the in/out instructions; on other processors ioperm fails with ENOSYS.
std::unique_ptr<PortIo> make_linux_port_io();

class HostPorts final : public machine::PortDevice {
public:
    static constexpr std::uint16_t kFirst = 0x300;
    static constexpr std::uint16_t kCount = 0x20;  // 0x300-0x31F: bases 0x300-0x31C and their ports

    explicit HostPorts(std::unique_ptr<PortIo> io) : io_(std::move(io)) {}

    // Takes access to the window; false with a one-line `error` saying why and what to do.
    bool open(std::string& error);
    // Claims the granted window on the bus; every other port stays an empty bus.
    void attach(machine::PortBus& bus);

    std::uint8_t in(std::uint16_t port) override { return io_->inb(port); }
    void out(std::uint16_t port, std::uint8_t value) override { io_->outb(value, port); }

private:
    std::unique_ptr<PortIo> io_;
};

}  // namespace host
