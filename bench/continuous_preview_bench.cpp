// Command B as the operator runs it with --preview=none: the whole loop of
// continuous_command (read-out from the simulated card in instant timing, the picture
// drawn into mode 13h, the keyboard polled) on a headless display, in frames per second.
#include <benchmark/benchmark.h>

#include "console/console.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/sim_card.hpp"
#include "machine/keyboard.hpp"
#include "machine/vga/display.hpp"
#include "preview/preview_commands.hpp"

namespace {

// A keyboard on which a key is waiting once it has been polled `polls` times.
class KeyAfterPolls final : public machine::Keyboard {
public:
    explicit KeyAfterPolls(long polls) : left_(polls) {}
    int read_key() override { return 'x'; }
    bool key_waiting() override { return --left_ <= 0; }

private:
    long left_;
};

void run_continuous_preview(benchmark::State& state, std::unique_ptr<machine::VideoSource> source)
{
    constexpr long kFramesPerRun = 2000;
    machine::SteadyClock clock;
    machine::PortBus bus;
    machine::Vga vga;
    vga.attach(bus);
    machine::SimCard sim({768, machine::VideoTiming::instant(), std::nullopt}, std::move(source), clock);
    sim.attach(bus);
    machine::NullDisplay display;
    settings::RunState run;
    frame::Frame frame;
    long frames = 0;
    for (auto _ : state) {
        KeyAfterPolls keyboard(kFramesPerRun);
        console::Console con(vga, keyboard, display);
        frames += preview::continuous_command({con, run, frame, vga, {bus, clock}});
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// The simulated card's default picture, the moving test chart, drawn anew for every frame.
void BM_ContinuousPreviewNone(benchmark::State& state)
{
    run_continuous_preview(state, std::make_unique<machine::TestChart>());
}
BENCHMARK(BM_ContinuousPreviewNone)->Unit(benchmark::kMillisecond)->UseRealTime();

// A still picture (--source=FILE): what the loop costs apart from drawing the chart.
void BM_ContinuousPreviewNoneStillPicture(benchmark::State& state)
{
    frame::GreyImage picture{512, 256, std::vector<std::uint8_t>(frame::kFrameBytes, 7)};
    run_continuous_preview(state, std::make_unique<machine::PictureSequence>(std::vector<frame::GreyImage>{picture}));
}
BENCHMARK(BM_ContinuousPreviewNoneStillPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
