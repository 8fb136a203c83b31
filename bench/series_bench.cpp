// A whole series of 999 images, as command A runs it: read-out from the simulated card
// (instant timing, test chart) and a PCX file for each, into a fresh folder.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/console.hpp"
#include "machine/bus/port_bus.hpp"
#include "machine/card/sim_card.hpp"
#include "machine/clock.hpp"
#include "machine/files/dos_paths.hpp"
#include "machine/keyboard.hpp"
#include "machine/vga/display.hpp"
#include "machine/vga/vga.hpp"
#include "pcx/save_commands.hpp"

namespace {

void BM_Series999(benchmark::State& state)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "framegrab-series-bench";
    machine::SteadyClock clock;
    machine::PortBus bus;
    machine::SimCard sim({768, machine::VideoTiming::instant(), std::nullopt}, std::make_unique<machine::TestChart>(),
                         clock);
    sim.attach(bus);
    machine::Vga vga;
    machine::NullDisplay display;
    machine::DriveMap drives({{'C', dir.string()}});
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        fs::create_directories(dir);
        machine::ScriptedKeyboard keyboard;
        keyboard.type("999\nabc\ny");
        console::Console con(vga, keyboard, display);
        settings::RunState run;
        run.the_path = "C:/";
        settings::Frame frame;
        state.ResumeTiming();
        pcx::acquire_series_command({con, run, frame, drives}, {bus, clock});
    }
    fs::remove_all(dir);
    state.counters["ms_per_image"] =
        benchmark::Counter(999, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Series999)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
