// A whole series of 999 images, as command A runs it (read-out from the simulated card,
// instant timing, test chart, a durable PCX file for each), into a fresh folder; beside
// it, the folder's floor: a plain loop writing the same 999 files' bytes with the same
// flushes, and without them, which tells what the flushes cost per file.
// The folder is $FRAMEGRAB_BENCH_DIR, else $TMPDIR, else /tmp.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "chart_frame.hpp"
#include "iterations.hpp"
#include "machine/grabber/sim_card.hpp"
#include "pcx/pcx_file_buffer.hpp"
#include "pcx/sauvegarde.hpp"
#include "series_machine.hpp"
#include "settings/frame.hpp"

namespace {

namespace fs = std::filesystem;

using bench::bench_folder;
const int kImages = bench::series_images();

void BM_Series999(benchmark::State& state)
{
    bench::SeriesMachine m(bench_folder("framegrab-series-bench"));
    for (auto _ : state) {
        state.PauseTiming();
        m.fresh_folder();
        state.ResumeTiming();
        m.series();
    }
    state.counters["ms_per_image"] =
        benchmark::Counter(kImages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Series999)->Unit(benchmark::kMillisecond)->Iterations(bench::fixed_iterations(3));

// The bytes of the 999 files the series writes: the test chart's first 999 frames, encoded.
const std::vector<std::vector<std::uint8_t>>& series_files()
{
    static const std::vector<std::vector<std::uint8_t>> files = [] {
        std::vector<std::vector<std::uint8_t>> out;
        pcx::PcxFileBuffer encoder;
        for (int n = 0; n < kImages; ++n) {
            settings::Frame frame = bench::chart_frame(static_cast<std::uint64_t>(n));
            std::span<const std::uint8_t> bytes = encoder.encode(frame.low(), frame.hi());
            out.emplace_back(bytes.begin(), bytes.end());
        }
        return out;
    }();
    return files;
}

// Argument: 1 to flush each file's data before its name and the folder at the end, 0 not to.
void BM_DiskFloor999(benchmark::State& state)
{
    const bool flush = state.range(0) != 0;
    const auto& files = series_files();
    fs::path dir = bench_folder("framegrab-floor-bench");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        fs::create_directories(dir);
        state.ResumeTiming();
        int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int n = 0; n < kImages; ++n) {
            int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            const auto& bytes = files[static_cast<std::size_t>(n)];
            bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
            if (flush) {
                ok = ok && ::fdatasync(fd) == 0;
            }
            char proc[32];
            std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
            char name[24];
            std::snprintf(name, sizeof name, "abc%03d.pcx", n + 1);
            ok = ok && ::linkat(AT_FDCWD, proc, folder, name, AT_SYMLINK_FOLLOW) == 0;
            ::close(fd);
            if (!ok) {
                state.SkipWithError("a file could not be written");
                break;
            }
        }
        if (flush) {
            ::fsync(folder);
        }
        ::close(folder);
    }
    fs::remove_all(dir);
    state.counters["ms_per_image"] =
        benchmark::Counter(kImages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DiskFloor999)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(bench::fixed_iterations(3));

}  // namespace
