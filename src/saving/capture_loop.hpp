// The one capture loop of A and -o: each frame a fresh acquisition (normal, wait, freeze,
// read, normal), started on the program's clock, then handed to a sink chosen once for the
// run. It knows no screen: A wraps it in its prompts and messages, -o in its progress line,
// records and exit status.
#pragma once

#include <chrono>

#include "card/card.hpp"
#include "format/pixel_layout.hpp"
#include "frame/frame.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/frame_queue.hpp"
#include "machine/grabber/native_frames.hpp"
#include "saving/frame_sink.hpp"
#include "settings/run_state.hpp"

namespace saving {

struct Acquisition {
    long index = 0;                               // from 0
    std::chrono::system_clock::time_point taken;  // when it started, on the wall clock
    machine::Clock::duration since_start{};       // and on the program's clock, from the run's start
    // With an interval: the slots passed over since the acquisition before, each of whose
    // time came and went while that one still waited for its frame (a camera gone a while).
    long slots_missed = 0;
    format::PictureShape picture = format::kCardFrame;  // what the sink is handed: the card's frame or the source's own
};

// What the front end does while the loop runs.
class CaptureWatcher {
public:
    virtual ~CaptureWatcher() = default;
    // The frame was read out and is about to be handed to the sink.
    virtual void acquired(const Acquisition& /*acquisition*/) {}
    // The sink has taken one more frame and put out the first `saved`; false stops the run.
    virtual bool progressed(long /*saved*/) { return true; }
    // The source could not give its own picture of the frame read out: the run ends here.
    virtual void source_failed(const base::Failure& /*why*/) {}
};

struct CaptureRun {
    card::CardLink card;  // its clock paces the run
    const settings::RunState& state;
    frame::Frame& frame;  // each acquisition is read into it
    long count = 0;
    // From one acquisition's start to the next's, counted from the run's start so that a
    // slow frame does not push the rest back; zero: one after the other. A slot is
    // missed, not caught up with, once the next one's time has come too.
    machine::Clock::duration interval{};
    // Set: each frame goes to the sink as its source delivered it (its own size and depth)
    // where the source has such a picture.
    const machine::NativeFrames* native = nullptr;
    // The card's camera, when it has one: a run without an interval has its frames queued,
    // so that it takes each one the camera sends rather than the newest after each file.
    machine::FrameQueueing* camera = nullptr;
};

enum class CaptureEnd {
    complete,         // every acquisition was taken
    card_silent,      // the card did not answer within its wait
    sink_failed,      // the sink took no more (its failure() says why)
    source_failed,    // the source's own picture could not be had (the watcher heard why)
    watcher_stopped,  // the front end stopped it
    stop_signal,      // a stop signal: no new acquisition or file was started after it
};

// Runs the acquisitions, then finishes the sink whatever ended them, so that the frames it
// holds are put out in order (sink.finish() says whether they all were).
CaptureEnd capture(const CaptureRun& run, FrameSink& sink, CaptureWatcher& watcher);

}  // namespace saving
