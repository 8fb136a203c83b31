// Time as the machine sees it; injected so that timing can be tested without waiting.
#pragma once

#include <chrono>

namespace machine {

class Clock {
public:
    using duration = std::chrono::nanoseconds;
    virtual ~Clock() = default;
    virtual duration now() const = 0;
    // Gives the processor away for about this long.
    virtual void pause(duration d) const = 0;
};

class SteadyClock final : public Clock {
public:
    duration now() const override;
    void pause(duration d) const override;
};

// Advances only when told to, or by a fixed step each time it is read.
class ManualClock final : public Clock {
public:
    explicit ManualClock(duration step_per_read = duration::zero()) : step_(step_per_read) {}
    duration now() const override
    {
        now_ += step_;
        return now_;
    }
    void pause(duration d) const override { now_ += d; }
    void advance(duration d) { now_ += d; }

private:
    mutable duration now_{0};
    duration step_;
};

}  // namespace machine
