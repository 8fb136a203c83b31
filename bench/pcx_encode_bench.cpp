// Encoding one 512 x 256 frame into a PCX file, through the buffered writer onto a file.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "frames.hpp"
#include "machine/files/byte_writer.hpp"
#include "machine/files/fd_sink.hpp"
#include "pcx/frame_encoder.hpp"

namespace {

// Each frame goes to a new file, as in a series; the files are removed untimed, every
// 1000 frames, so that the directory stays small.
void encode_into_file(benchmark::State& state, const settings::Frame& frame)
{
    std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/framegrab-bench-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    std::vector<std::string> written;
    for (auto _ : state) {
        std::string path = dir + "/img" + std::to_string(written.size()) + ".pcx";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        machine::FdSink sink(fd);
        machine::ByteWriter writer(sink);
        pcx::encode_frame(writer, frame.low(), frame.hi());
        writer.flush();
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

BENCHMARK(BM_EncodeFlatFrameToFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeNoisyFrameToFile)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

struct NullSink final : machine::ByteSink {
    bool write(const std::uint8_t* data, std::size_t size, int&) override
    {
        benchmark::DoNotOptimize(data);
        benchmark::DoNotOptimize(size);
        return true;
    }
};

// The encoder alone, without the file system.
void BM_EncodeNoisyFrameToMemory(benchmark::State& state)
{
    settings::Frame frame = noisy_frame();
    NullSink sink;
    machine::ByteWriter writer(sink);
    for (auto _ : state) {
        pcx::encode_frame(writer, frame.low(), frame.hi());
        writer.flush();
    }
}
BENCHMARK(BM_EncodeNoisyFrameToMemory)->Unit(benchmark::kMicrosecond);

}  // namespace
