// A video as the simulated card's source: read-outs against the decoding they hide. The
// clip is made with the ffmpeg command line at the first run and removed at exit.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/source_setup.hpp"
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
    auto source = app::open_source(clip(), machine::VideoTiming::instant(), clock);
    if (!source) {
        state.SkipWithError(source.error().reason.c_str());
        return;
    }
    bench::read_frames(state, std::move(*source));
}
BENCHMARK(BM_LectureSramVideo)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The decoding alone, one frame decoded and scaled to 512 x 256 per iteration.
void BM_VideoDecodeAndScale(benchmark::State& state)
{
    if (clip().empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    auto decoder = media::MediaDecoder::open(clip(), 512, 256);
    if (!decoder) {
        state.SkipWithError(decoder.error().reason.c_str());
        return;
    }
    std::vector<std::uint8_t> out(frame::kFrameBytes);
    for (auto _ : state) {
        auto step = (*decoder)->next(out);
        if (!step) {
            state.SkipWithError(step.error().reason.c_str());
            return;
        }
        if (*step == media::MediaDecoder::Step::end) {
            if (auto rewound = (*decoder)->rewind(); !rewound) {
                state.SkipWithError(rewound.error().reason.c_str());
                return;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_VideoDecodeAndScale)->Unit(benchmark::kMicrosecond);

}  // namespace
