#include "saving/capture_loop.hpp"

#include <algorithm>

#include "machine/stop.hpp"

namespace saving {
namespace {

// Waits until `when` on the clock, or a stop signal; true when the time came. The wait is
// cut in short slices, so that a signal that lands just before a slice begins is seen soon
// all the same.
bool wait_until(const machine::Clock& clock, machine::Clock::duration when)
{
    constexpr machine::Clock::duration kSlice = std::chrono::milliseconds(50);
    while (machine::stop_requested() == 0) {
        const machine::Clock::duration now = clock.now();
        if (now >= when) {
            return true;
        }
        clock.pause(std::min(when - now, kSlice));
    }
    return false;
}

CaptureEnd acquire_all(const CaptureRun& run, FrameSink& sink, CaptureWatcher& watcher)
{
    const machine::Clock& clock = run.card.clock;
    const machine::Clock::duration start = clock.now();
    for (long i = 0; i < run.count; ++i) {
        if (!wait_until(clock, start + run.interval * i)) {
            return CaptureEnd::stop_signal;
        }
        Acquisition acquisition{i, std::chrono::system_clock::now(), clock.now() - start};
        if (!card::lecture_sram(run.card, run.state, run.frame.low(), run.frame.hi())) {
            return CaptureEnd::card_silent;
        }
        if (machine::stop_requested() != 0) {
            return CaptureEnd::stop_signal;  // a stop signal starts no new file
        }
        frame::NativeRef native;
        if (run.native != nullptr) {
            base::Result<frame::NativeRef> own = run.native->last_read();
            if (!own) {
                watcher.source_failed(own.error());
                return CaptureEnd::source_failed;
            }
            native = std::move(*own);
        }
        if (native) {
            acquisition.picture = format::shape_of(*native);
        }
        watcher.acquired(acquisition);
        if (!sink.take(i, run.frame, native.get())) {
            return CaptureEnd::sink_failed;
        }
        if (!watcher.progressed(sink.saved())) {
            return CaptureEnd::watcher_stopped;
        }
    }
    return CaptureEnd::complete;
}

}  // namespace

CaptureEnd capture(const CaptureRun& run, FrameSink& sink, CaptureWatcher& watcher)
{
    const CaptureEnd end = acquire_all(run, sink, watcher);
    sink.finish();
    return end;
}

}  // namespace saving
