// A tap that keeps every port access in order, for tests that check a device protocol.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/bus/port_bus.hpp"

namespace machine {

struct PortAccess {
    enum class Kind : std::uint8_t { in, out };
    Kind kind;
    std::uint16_t port;
    std::uint8_t value;
    bool operator==(const PortAccess&) const = default;
};

class RecordingTap final : public PortTap {
public:
    void on_in(std::uint16_t port, std::uint8_t value) override { log.push_back({PortAccess::Kind::in, port, value}); }
    void on_out(std::uint16_t port, std::uint8_t value) override
    {
        log.push_back({PortAccess::Kind::out, port, value});
    }
    std::vector<PortAccess> log;
};

}  // namespace machine
