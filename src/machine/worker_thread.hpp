// Every thread besides the main one starts here, with the signals blocked: a stop signal
// then always reaches the main thread, where it interrupts the wait in hand, and a worker
// only ever sees the stop as a flag (machine/stop.hpp).
#pragma once

#include <csignal>
#include <thread>
#include <utility>

namespace machine {

// Blocks, for as long as it lives, every signal on the calling thread but those a fault
// raises (which cannot be left for later); a thread started meanwhile keeps that mask.
class SignalsHeldBack {
public:
    SignalsHeldBack();
    ~SignalsHeldBack();
    SignalsHeldBack(const SignalsHeldBack&) = delete;
    SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

private:
    sigset_t before_{};
};

// std::thread(body, args...), started with the signals blocked.
template <typename Body, typename... Args> std::thread start_worker(Body&& body, Args&&... args)
{
    const SignalsHeldBack held;
    return std::thread(std::forward<Body>(body), std::forward<Args>(args)...);
}

}  // namespace machine
