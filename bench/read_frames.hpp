// Read-outs from the simulated card at instant timing, one frame per benchmark iteration,
// whatever its picture source.
#pragma once

#include <benchmark/benchmark.h>
#include <memory>
#include <optional>

#include "card/card.hpp"
#include "frame/frame.hpp"
#include "machine/bus/port_bus.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/sim_card.hpp"
#include "settings/run_state.hpp"

namespace bench {

inline void read_frames(benchmark::State& state, std::unique_ptr<machine::VideoSource> source)
{
    machine::SteadyClock clock;
    machine::PortBus bus;
    machine::SimCard sim({768, machine::VideoTiming::instant(), std::nullopt}, std::move(source), clock);
    sim.attach(bus);
    settings::RunState run;
    frame::Frame frame;
    for (auto _ : state) {
        bool ok = card::lecture_sram({bus, clock}, run, frame.low(), frame.hi());
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(frame.imagehi.data());
    }
}

}  // namespace bench
