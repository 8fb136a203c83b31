// A whole series of 999 images, as command A runs it (read-out from the simulated card,
// instant timing, test chart, a durable PCX file for each), into a fresh folder; beside
// it, the same 999 files' bytes through the durable series writer alone with 1 to 96
// files in flight (what sets the number the program keeps in flight), the folder's floor
// (a plain loop with the same flushes, one file after another, and without them) and the
// disk's bandwidth floor: plain writes of the same bytes and one sync of the file system.
// Times are wall time: the series waits on the disk, not on the processor.
// The folder is $FRAMEGRAB_BENCH_DIR, else $TMPDIR, else /tmp.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "chart_frame.hpp"
#include "frame/frame.hpp"
#include "iterations.hpp"
#include "machine/files/durable_series.hpp"
#include "machine/grabber/sim_card.hpp"
#include "pcx/pcx_file_buffer.hpp"
#include "saving/sauvegarde.hpp"
#include "series_machine.hpp"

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
BENCHMARK(BM_Series999)->Unit(benchmark::kMillisecond)->Iterations(bench::fixed_iterations(3))->UseRealTime();

// The bytes of the 999 files the series writes: the test chart's first 999 frames, encoded.
const std::vector<std::vector<std::uint8_t>>& series_files()
{
    static const std::vector<std::vector<std::uint8_t>> files = [] {
        std::vector<std::vector<std::uint8_t>> out;
        pcx::PcxFileBuffer encoder;
        for (int n = 0; n < kImages; ++n) {
            frame::Frame frame = bench::chart_frame(static_cast<std::uint64_t>(n));
            std::span<const std::uint8_t> bytes = encoder.encode(frame.low(), frame.hi());
            out.emplace_back(bytes.begin(), bytes.end());
        }
        return out;
    }();
    return files;
}

using bench::empty_folder;

std::string file_name(int n)
{
    char name[24];
    std::snprintf(name, sizeof name, "abc%03d.pcx", n % 1000);
    return name;
}

// Argument: 1 to flush each file's data before its name and the folder at the end, 0 not to.
void BM_DiskFloor999(benchmark::State& state)
{
    const bool flush = state.range(0) != 0;
    const auto& files = series_files();
    fs::path dir = bench_folder("framegrab-floor-bench");
    for (auto _ : state) {
        state.PauseTiming();
        empty_folder(dir);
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
BENCHMARK(BM_DiskFloor999)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::fixed_iterations(3))
    ->UseRealTime();

// Argument: the number of files in flight.
void BM_DurableSeries999(benchmark::State& state)
{
    const auto& files = series_files();
    fs::path dir = bench_folder("framegrab-pool-bench");
    for (auto _ : state) {
        state.PauseTiming();
        empty_folder(dir);
        state.ResumeTiming();
        machine::DurableSeries series(static_cast<int>(state.range(0)));
        for (int n = 0; n < kImages; ++n) {
            series.add(dir.string(), file_name(n + 1), files[static_cast<std::size_t>(n)]);
        }
        if (series.finish().named != kImages) {
            state.SkipWithError("a file could not be written");
            break;
        }
    }
    fs::remove_all(dir);
    state.counters["ms_per_image"] =
        benchmark::Counter(kImages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DurableSeries999)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Arg(32)
    ->Arg(48)
    ->Arg(64)
    ->Arg(96)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::fixed_iterations(3))
    ->UseRealTime();

// What the disk takes for these bytes at all: each file created, written and closed, then
// one sync of the file system (as `sync -f` after ffmpeg), nothing durable on the way.
void BM_BandwidthFloor999(benchmark::State& state)
{
    const auto& files = series_files();
    fs::path dir = bench_folder("framegrab-bandwidth-bench");
    for (auto _ : state) {
        state.PauseTiming();
        empty_folder(dir);
        state.ResumeTiming();
        int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        bool ok = folder >= 0;
        for (int n = 0; ok && n < kImages; ++n) {
            const auto& bytes = files[static_cast<std::size_t>(n)];
            int fd = ::openat(folder, file_name(n + 1).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
            ok = ::close(fd) == 0 && ok;
        }
        ok = ok && ::syncfs(folder) == 0;
        ::close(folder);
        if (!ok) {
            state.SkipWithError("a file could not be written");
            break;
        }
    }
    fs::remove_all(dir);
    state.counters["ms_per_image"] =
        benchmark::Counter(kImages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BandwidthFloor999)->Unit(benchmark::kMillisecond)->Iterations(bench::fixed_iterations(3))->UseRealTime();

}  // namespace
