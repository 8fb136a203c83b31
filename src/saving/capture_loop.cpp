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
    long slot = 0;
    for (long i = 0; i < run.count; ++i, ++slot) {
        if (!wait_until(clock, start + run.interval * slot)) {
            return CaptureEnd::stop_signal;
        }
        const machine::Clock::duration since_start = clock.now() - start;
        long missed = 0;
        if (run.interval > machine::Clock::duration::zero()) {
            // Late by a whole interval or more: the slots whose time has come are missed
            // but the latest, which is taken now, so that the run keeps its pace.
            const long latest = static_cast<long>(since_start / run.interval);
            missed = std::max(0L, latest - slot);
            slot += missed;
        }
        Acquisition acquisition{i, std::chrono::system_clock::now(), since_start, missed};
        if (!card::lecture_sram(run.card, run.state, run.frame.low(), run.frame.hi())) {
            return machine::stop_requested() != 0 ? CaptureEnd::stop_signal : CaptureEnd::card_silent;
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
    // With an interval each slot wants the frame of its time, not the oldest one kept.
    machine::FrameQueueing* queued = run.interval > machine::Clock::duration::zero() ? nullptr : run.camera;
    if (queued != nullptr) {
        queued->start_queue();
    }
    const CaptureEnd end = acquire_all(run, sink, watcher);
    if (queued != nullptr) {
        queued->stop_queue();
    }
    sink.finish();
    return end;
}

}  // namespace saving
