// One frame read out of the simulated card in instant timing: 393,000 port accesses.
#include <benchmark/benchmark.h>

#include "card/card.hpp"
#include "machine/bus/port_bus.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/sim_card.hpp"
#include "read_frames.hpp"

namespace {

using bench::read_frames;

// With the moving test chart, drawn anew for every frame.
void BM_LectureSramSimulatedCard(benchmark::State& state)
{
    read_frames(state, std::make_unique<machine::TestChart>());
}
BENCHMARK(BM_LectureSramSimulatedCard)->Unit(benchmark::kMicrosecond);

// With a still picture, whose frames cost a copy: what the bus and the card protocol cost.
void BM_LectureSramStillPicture(benchmark::State& state)
{
    frame::GreyImage picture{512, 256, std::vector<std::uint8_t>(frame::kFrameBytes, 7)};
    read_frames(state, std::make_unique<machine::PictureSequence>(std::vector<frame::GreyImage>{picture}));
}
BENCHMARK(BM_LectureSramStillPicture)->Unit(benchmark::kMicrosecond);

void BM_TestChartRender(benchmark::State& state)
{
    machine::TestChart chart;
    std::vector<std::uint8_t> out(frame::kFrameBytes);
    std::uint64_t frame = 0;
    for (auto _ : state) {
        chart.render(frame++, machine::CardPicture(out.data(), out.size()));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_TestChartRender)->Unit(benchmark::kMicrosecond);

}  // namespace
