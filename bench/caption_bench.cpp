// What the caption costs a series: 999 images as command A saves them, with and
// without a caption tracker that composes its text and writes it out, run in turns so that
// both see the same machine; and the cost of one progress report on its own.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/caption/caption_tracker.hpp"
#include "iterations.hpp"
#include "machine/clock.hpp"
#include "series_machine.hpp"

namespace {

// Writes every text to /dev/null, as a terminal row or title would be written.
class NullDeviceSink final : public host::caption::CaptionSink {
public:
    NullDeviceSink() : fd_(::open("/dev/null", O_WRONLY)) {}
    ~NullDeviceSink() override { ::close(fd_); }
    NullDeviceSink(const NullDeviceSink&) = delete;
    NullDeviceSink& operator=(const NullDeviceSink&) = delete;
    void show(const std::string& utf8) override
    {
        benchmark::DoNotOptimize(::write(fd_, utf8.data(), utf8.size()));
        ++shown;
    }
    long shown = 0;

private:
    int fd_;
};

int eighty()
{
    return 80;
}

std::string card()
{
    return "carte simulée en 0x300, sans attente vidéo";
}

std::chrono::nanoseconds thread_time()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

using bench::bench_folder;
using bench::SeriesMachine;

void BM_Series999CaptionOverhead(benchmark::State& state)
{
    SeriesMachine m(bench_folder("framegrab-caption-bench"));
    NullDeviceSink sink;
    host::caption::CaptionTracker tracker(m.clock, sink, card, eighty);
    std::chrono::nanoseconds plain{0};
    std::chrono::nanoseconds with_caption{0};
    std::vector<double> ratios;
    std::chrono::nanoseconds fastest_plain = std::chrono::nanoseconds::max();
    std::chrono::nanoseconds fastest_caption = std::chrono::nanoseconds::max();
    bool caption_first = false;
    // The processor time one series takes this thread (wall time on a shared machine
    // measures the neighbours).
    auto timed_series = [&m](machine::WorkReport& report) {
        m.fresh_folder();
        std::chrono::nanoseconds start = thread_time();
        m.series(report);
        return thread_time() - start;
    };
    for (auto _ : state) {
        // In pairs, in turns, so that a slower moment of a shared machine lands on both
        // sides; the median pair says more than the totals.
        std::chrono::nanoseconds a{};
        std::chrono::nanoseconds b{};
        if (caption_first) {
            b = timed_series(tracker);
            a = timed_series(machine::no_work_report());
        } else {
            a = timed_series(machine::no_work_report());
            b = timed_series(tracker);
        }
        plain += a;
        with_caption += b;
        fastest_plain = std::min(fastest_plain, a);
        fastest_caption = std::min(fastest_caption, b);
        ratios.push_back(static_cast<double>(b.count()) / static_cast<double>(a.count()));
        caption_first = !caption_first;
    }
    std::sort(ratios.begin(), ratios.end());
    auto per_image_ms = [&](std::chrono::nanoseconds total) {
        return std::chrono::duration<double, std::milli>(total).count() /
               (static_cast<double>(bench::series_images()) * static_cast<double>(state.iterations()));
    };
    state.counters["plain_cpu_ms_per_image"] = per_image_ms(plain);
    state.counters["caption_cpu_ms_per_image"] = per_image_ms(with_caption);
    state.counters["median_overhead_percent"] = 100.0 * (ratios[ratios.size() / 2] - 1.0);
    // The fastest run of each side is the one the neighbours disturbed least.
    state.counters["fastest_overhead_percent"] =
        100.0 * (static_cast<double>(fastest_caption.count()) / static_cast<double>(fastest_plain.count()) - 1.0);
    state.counters["updates_per_series"] = static_cast<double>(sink.shown) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Series999CaptionOverhead)->Unit(benchmark::kMillisecond)->Iterations(bench::fixed_iterations(21));

// One progress report between two images: the clock read and, at most ten times a second,
// the text and its write.
void BM_SeriesProgressReport(benchmark::State& state)
{
    machine::SteadyClock clock;
    NullDeviceSink sink;
    host::caption::CaptionTracker tracker(clock, sink, card, eighty);
    tracker.series_progress(0, 999, {});
    const std::string last_file = "/srv/capture/img001.pcx";
    int saved = 0;
    for (auto _ : state) {
        tracker.series_progress(saved % 999 + 1, 999, last_file);
        ++saved;
    }
}
BENCHMARK(BM_SeriesProgressReport);

}  // namespace
