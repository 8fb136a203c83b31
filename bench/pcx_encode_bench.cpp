// Encoding one 512 x 256 frame into a PCX file: the whole file built in one buffer and
// written with one write, onto a new file as in a series; and the encoding alone, by
// each row encoder path the processor runs.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "frames.hpp"
#include "pcx/pcx_file_buffer.hpp"
#include "pcx/row_encoder.hpp"

namespace {

// Each frame goes to a new file; the files are removed untimed, every 1000 frames, so
// that the directory stays small.
void encode_into_file(benchmark::State& state, const frame::Frame& frame)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/framegrab-bench-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    pcx::PcxFileBuffer buffer;
    std::vector<std::string> written;
    for (auto _ : state) {
        std::string path = dir + "/img" + std::to_string(written.size()) + ".pcx";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::span<const std::uint8_t> file = buffer.encode(frame.low(), frame.hi());
        if (::write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) {
            state.SkipWithError("short write");
        }
        ::close(fd);
        written.push_back(path);
        if (written.size() == 1000) {
            state.PauseTiming();
            for (const std::string& p : written) {
                ::unlink(p.c_str());
            }
            written.clear();
            state.ResumeTiming();
        }
    }
    for (const std::string& p : written) {
        ::unlink(p.c_str());
    }
    ::rmdir(dir.c_str());
}

void BM_EncodeFlatFrameToFile(benchmark::State& state)
{
    encode_into_file(state, flat_frame());
}

void BM_EncodeNoisyFrameToFile(benchmark::State& state)
{
    encode_into_file(state, noisy_frame());
}

void BM_EncodeCameraFrameToFile(benchmark::State& state)
{
    encode_into_file(state, camera_like_frame());
}

BENCHMARK(BM_EncodeFlatFrameToFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeNoisyFrameToFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeCameraFrameToFile)->Unit(benchmark::kMicrosecond);

// The encoder alone, without the file system, by the fastest path.
void encode_into_memory(benchmark::State& state, const frame::Frame& frame, pcx::RowEncoder path)
{
    pcx::PcxFileBuffer buffer = pcx::PcxFileBuffer::using_path(path).value();
    std::size_t size = 0;
    for (auto _ : state) {
        std::span<const std::uint8_t> file = buffer.encode(frame.low(), frame.hi());
        benchmark::DoNotOptimize(file.data());
        size = file.size();
    }
    state.counters["bytes"] = static_cast<double>(size);
}

void BM_EncodeFlatFrameToMemory(benchmark::State& state)
{
    encode_into_memory(state, flat_frame(), pcx::fastest_row_encoder());
}
void BM_EncodeNoisyFrameToMemory(benchmark::State& state)
{
    encode_into_memory(state, noisy_frame(), pcx::fastest_row_encoder());
}
void BM_EncodeCameraFrameToMemory(benchmark::State& state)
{
    encode_into_memory(state, camera_like_frame(), pcx::fastest_row_encoder());
}
BENCHMARK(BM_EncodeFlatFrameToMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeNoisyFrameToMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeCameraFrameToMemory)->Unit(benchmark::kMicrosecond);

// Every path this processor runs, on each kind of frame.
const bool registered_paths = [] {
    const std::pair<const char*, frame::Frame (*)()> frames[] = {{"flat", [] { return flat_frame(); }},
                                                                 {"noisy", [] { return noisy_frame(); }},
                                                                 {"camera", [] { return camera_like_frame(); }}};
    for (const auto& [name, make] : frames) {
        for (pcx::RowEncoder path : pcx::row_encoders_here()) {
            std::string title = std::string("BM_EncodePath/") + name + "/" + pcx::name_of(path);
            benchmark::RegisterBenchmark(title.c_str(), [make = make, path](benchmark::State& state) {
                encode_into_memory(state, make(), path);
            })->Unit(benchmark::kMicrosecond);
        }
    }
    return true;
}();

}  // namespace
