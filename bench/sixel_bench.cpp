// The sixel encoder alone, on the preview of a noisy frame and of the test chart, at the
// framebuffer's own size and at the size an 80 x 25 terminal of 10 x 20 cells shows.
#include <benchmark/benchmark.h>

#include "chart_frame.hpp"
#include "frames.hpp"
#include "host/terminal/pictures/sixel_encoder.hpp"
#include "machine/grabber/video_source.hpp"
#include "preview/vga_preview.hpp"

namespace {

void encode(benchmark::State& state, const frame::Frame& frame)
{
    machine::PortBus bus;
    machine::Vga vga;
    vga.attach(bus);
    preview::configdisplay(vga, bus);
    preview::display(vga.framebuffer(), frame.low(), frame.hi());
    const auto width = static_cast<int>(state.range(0));
    const auto height = static_cast<int>(state.range(1));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = host::terminal::encode_sixel(vga, width, height);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_SixelNoisy(benchmark::State& state)
{
    encode(state, noisy_frame());
}

void BM_SixelTestChart(benchmark::State& state)
{
    encode(state, bench::chart_frame());
}

BENCHMARK(BM_SixelNoisy)->Args({320, 200})->Args({800, 500})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SixelTestChart)->Args({320, 200})->Args({800, 500})->Unit(benchmark::kMillisecond);

}  // namespace
