// The preview: drawing a frame, one B iteration without a presenter, and each presenter
// form turning the picture into terminal output for an 80 x 25 terminal.
#include <benchmark/benchmark.h>

#include "card/card.hpp"
#include "frames.hpp"
#include "machine/card/sim_card.hpp"
#include "machine/clock.hpp"
#include "machine/terminal/picture_geometry.hpp"
#include "machine/terminal/terminal_picture.hpp"
#include "preview/display.hpp"

namespace {

void BM_Display(benchmark::State& state)
{
    machine::Vga vga;
    settings::Frame frame = noisy_frame();
    for (auto _ : state) {
        preview::display(vga.framebuffer(), frame.low(), frame.hi());
        benchmark::DoNotOptimize(vga.framebuffer());
    }
}
BENCHMARK(BM_Display)->Unit(benchmark::kMicrosecond);

void BM_ContinuousPreviewIteration(benchmark::State& state)
{
    machine::SteadyClock clock;
    machine::PortBus bus;
    machine::Vga vga;
    vga.attach(bus);
    machine::SimCard sim({768, machine::VideoTiming::instant(), std::nullopt}, std::make_unique<machine::TestChart>(),
                         clock);
    sim.attach(bus);
    settings::RunState run;
    settings::Frame frame;
    preview::configdisplay(vga, bus);
    for (auto _ : state) {
        card::lecture_sram({bus, clock}, run, frame.low(), frame.hi());
        preview::display(vga.framebuffer(), frame.low(), frame.hi());
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ContinuousPreviewIteration)->Unit(benchmark::kMicrosecond);

void BM_Presenter(benchmark::State& state, machine::terminal::PictureForm form)
{
    machine::PortBus bus;
    machine::Vga vga;
    vga.attach(bus);
    preview::configdisplay(vga, bus);
    settings::Frame frame = noisy_frame();
    preview::display(vga.framebuffer(), frame.low(), frame.hi());
    std::size_t bytes = 0;
    machine::terminal::TerminalPicture picture(form, 10, 20, [&bytes](std::string_view out) { bytes = out.size(); });
    for (auto _ : state) {
        picture.show(vga, 80, 25);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_Presenter, sixel, machine::terminal::PictureForm::sixel)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Presenter, kitty, machine::terminal::PictureForm::kitty)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Presenter, blocks, machine::terminal::PictureForm::blocks)->Unit(benchmark::kMillisecond);

}  // namespace
