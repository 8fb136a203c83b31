// The headless capture (-o) beside command A: 999 PCX frames from the simulated card at
// instant timing onto a fresh folder, through the very run_headless the binary calls; and
// what each picture format costs to encode one frame.
#include <benchmark/benchmark.h>
#include <filesystem>

#include "app/headless_capture.hpp"
#include "app/options.hpp"
#include "chart_frame.hpp"
#include "format/picture_format.hpp"
#include "iterations.hpp"
#include "series_machine.hpp"

namespace {

namespace fs = std::filesystem;

void BM_Headless999(benchmark::State& state)
{
    const fs::path dir = bench::bench_folder("framegrab-headless-bench");
    app::Options options;
    options.timing = app::Timing::instant;
    options.output = (dir / "abc%03d.pcx").string();
    options.count = bench::series_images();
    options.quiet = true;
    for (auto _ : state) {
        state.PauseTiming();
        bench::empty_folder(dir);  // as the series benchmark it is set beside
        state.ResumeTiming();
        if (app::run_headless(options) != 0) {
            state.SkipWithError("the headless run failed");
            break;
        }
    }
    fs::remove_all(dir);
    state.counters["ms_per_image"] =
        benchmark::Counter(static_cast<double>(options.count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Headless999)->Unit(benchmark::kMillisecond)->Iterations(bench::fixed_iterations(3))->UseRealTime();

// Argument: the format (format::PictureFormat), every row of the table. Frames of the
// moving chart in turn, so that no encoder sees the same picture twice running.
void BM_FrameFile(benchmark::State& state)
{
    const auto format = static_cast<format::PictureFormat>(state.range(0));
    std::vector<frame::Frame> frames;
    for (std::uint64_t n = 0; n < 16; ++n) {
        frames.push_back(bench::chart_frame(n * 7));
    }
    format::MadeEncoder encoder = format::make_encoder(format);
    if (!encoder) {
        state.SkipWithError(encoder.error().reason.c_str());
        return;
    }
    std::size_t n = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const frame::Frame& frame = frames[n++ % frames.size()];
        base::Result<std::span<const std::uint8_t>> out = format::encode_frame(**encoder, frame.low(), frame.hi());
        if (!out) {
            state.SkipWithError(out.error().reason.c_str());
            break;
        }
        bytes += out->size();
        benchmark::DoNotOptimize(out->data());
    }
    state.SetLabel(format::name_of(format));
    state.counters["file_bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameFile)
    ->DenseRange(0, static_cast<int>(format::kPictureFormats.size()) - 1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
