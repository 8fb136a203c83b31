// The preview: drawing a frame, one B iteration without a presenter, and each presenter
// form turning the picture into terminal output for an 80 x 25 terminal.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

#include "card/card.hpp"
#include "chart_frame.hpp"
#include "frames.hpp"
#include "host/terminal/pictures/picture_geometry.hpp"
#include "host/terminal/pictures/terminal_picture.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/sim_card.hpp"
#include "machine/grabber/video_source.hpp"
#include "preview/vga_preview.hpp"

namespace {

// The frame is made before the loop, so only the drawing is timed. Handing the framebuffer to
// DoNotOptimize keeps the compiler from dropping drawing whose result nobody reads.
void BM_Display(benchmark::State& state)
{
    machine::Vga vga;
    frame::Frame frame = noisy_frame();
    for (auto _ : state) {
        preview::display(vga.framebuffer(), frame.low(), frame.hi());
        benchmark::DoNotOptimize(vga.framebuffer());
    }
}
BENCHMARK(BM_Display)->Unit(benchmark::kMicrosecond);

// One pass reads a frame from the simulated card and draws it. The card and the VGA are attached
// to the same port bus before the first call that uses it, and the display is configured once,
// outside the timed loop.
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
    frame::Frame frame;
    preview::configdisplay(vga, bus);
    for (auto _ : state) {
        // The read-out fills both halves of `frame`, which display then draws, so the order of the
        // two calls matters.
        card::lecture_sram({bus, clock}, run, frame.low(), frame.hi());
        preview::display(vga.framebuffer(), frame.low(), frame.hi());
    }
    // kIsRate divides the count by the measured time: 1000 passes in half a second are shown as
    // 2000 frames per second.
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ContinuousPreviewIteration)->Unit(benchmark::kMicrosecond);

using bench::chart_frame;

enum class Picture { noise, chart };

// One picture shown by a presenter for an 80 x 25 terminal of 10 x 20-pixel cells: time
// per picture, and the bytes the terminal receives for it.
void BM_Presenter(benchmark::State& state, host::terminal::PictureForm form, Picture which,
                  host::terminal::ColourDepth colours)
{
    // The picture is drawn into the VGA once, before the loop; each pass then shows the same
    // unchanged screen, and neither the frame nor its drawing is in the time.
    machine::PortBus bus;
    machine::Vga vga;
    vga.attach(bus);
    preview::configdisplay(vga, bus);
    frame::Frame frame = which == Picture::noise ? noisy_frame() : chart_frame();
    preview::display(vga.framebuffer(), frame.low(), frame.hi());
    std::size_t bytes = 0;
    // The callback stands in for the terminal and keeps only the length of what it is given, so no
    // terminal's speed enters the figure. Each call replaces the length of the one before.
    host::terminal::TerminalPicture picture(
        form, 10, 20, [&bytes](std::string_view out) { bytes = out.size(); }, colours);
    for (auto _ : state) {
        // 80 columns of 10 pixels and 25 rows of 20 give an area of 800 x 500 pixels.
        picture.show(vga, 80, 25);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

using host::terminal::ColourDepth;
using host::terminal::PictureForm;
BENCHMARK_CAPTURE(BM_Presenter, sixel, PictureForm::sixel, Picture::noise, ColourDepth::truecolor)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Presenter, kitty, PictureForm::kitty, Picture::noise, ColourDepth::truecolor)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Presenter, blocks, PictureForm::blocks, Picture::noise, ColourDepth::truecolor)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Presenter, sixel_chart, PictureForm::sixel, Picture::chart, ColourDepth::truecolor)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Presenter, kitty_chart, PictureForm::kitty, Picture::chart, ColourDepth::truecolor)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Presenter, blocks_chart, PictureForm::blocks, Picture::chart, ColourDepth::truecolor)
    ->Unit(benchmark::kMillisecond);
// These four differ from the `blocks` run above in colour depth alone, so comparing them with it
// shows what the depth costs in time and bytes.
BENCHMARK_CAPTURE(BM_Presenter, blocks_256, PictureForm::blocks, Picture::noise, ColourDepth::indexed256)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Presenter, blocks_16, PictureForm::blocks, Picture::noise, ColourDepth::indexed16)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Presenter, blocks_8, PictureForm::blocks, Picture::noise, ColourDepth::indexed8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Presenter, blocks_no_colour, PictureForm::blocks, Picture::noise, ColourDepth::none)
    ->Unit(benchmark::kMillisecond);

}  // namespace
