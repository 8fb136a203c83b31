// Resolving a series' next file name in a folder that already holds 999 files: a new name
// must be looked for whatever its case, which reads the whole folder, unless the folder
// was read before.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "machine/files/dos_paths.hpp"

namespace {

namespace fs = std::filesystem;

// A capture folder that a series of 999 has filled, as a new name's lookup meets it.
fs::path folder_of_999()
{
    fs::path dir = fs::temp_directory_path() / "framegrab-resolve-bench";
    fs::remove_all(dir);
    fs::create_directories(dir / "capture");
    for (int n = 1; n <= 999; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "abc%03d.pcx", n);
        std::ofstream(dir / "capture" / name) << "x";
    }
    return dir;
}

void BM_ResolveNewNameAmong999(benchmark::State& state)
{
    fs::path dir = folder_of_999();
    machine::DriveMap drives({{'C', dir.string()}});
    for (auto _ : state) {
        benchmark::DoNotOptimize(drives.resolve("C:/capture/xyz001.pcx"));
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_ResolveNewNameAmong999)->Unit(benchmark::kMicrosecond);

// The same as a series does it: the folder read once, then remembered.
void BM_ResolveNewNameAmong999Remembered(benchmark::State& state)
{
    fs::path dir = folder_of_999();
    machine::DriveMap drives({{'C', dir.string()}});
    machine::FolderListings listings;
    for (auto _ : state) {
        benchmark::DoNotOptimize(drives.resolve("C:/capture/xyz001.pcx", &listings));
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_ResolveNewNameAmong999Remembered)->Unit(benchmark::kMicrosecond);

}  // namespace
