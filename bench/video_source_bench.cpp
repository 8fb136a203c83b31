// A video as the simulated card's source: read-outs against the decoding they hide. The
// clip is made with the ffmpeg command line at the first run and removed at exit.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "card/card.hpp"
#include "machine/bus/port_bus.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/sim_card.hpp"
#include "media/media_decoder.hpp"
#include "read_frames.hpp"

namespace {

// A PAL-sized clip, empty when ffmpeg is missing.
const std::string& clip()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string p =
            std::string(tmp != nullptr ? tmp : "/tmp") + "/framegrab-bench-" + std::to_string(::getpid()) + ".mp4";
        std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -frames:v 100 "
                              "-c:v mpeg4 -q:v 3 " +
                              p + " </dev/null";
        if (std::system(command.c_str()) != 0) {
            return std::string();
        }
        std::atexit([] { std::remove(clip().c_str()); });
        return p;
    }();
    return path;
}

// Read-outs in instant timing, each asking for the next video frame.
void BM_LectureSramVideo(benchmark::State& state)
{
    if (clip().empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    machine::SteadyClock clock;
    std::string error;
    auto source = machine::open_video_source(clip(), machine::VideoTiming::instant(), clock, error);
    if (!source) {
        state.SkipWithError(error.c_str());
        return;
    }
    bench::read_frames(state, std::move(source));
}
BENCHMARK(BM_LectureSramVideo)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The decoding alone, one frame decoded and scaled to 512 x 256 per iteration.
void BM_VideoDecodeAndScale(benchmark::State& state)
{
    if (clip().empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    std::string error;
    auto decoder = media::MediaDecoder::open(clip(), 512, 256, error);
    if (!decoder) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<std::uint8_t> out(frame::kFrameBytes);
    for (auto _ : state) {
        if (decoder->next(out, error) != media::MediaDecoder::Step::picture && !decoder->rewind(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_VideoDecodeAndScale)->Unit(benchmark::kMicrosecond);

}  // namespace
