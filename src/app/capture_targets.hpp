// Everything a headless capture would write, looked at before the card is: the folder, the
// files the pattern names that are there already, what a name stands for when it is not a
// file (a FIFO, the null device, standard output: written into; a folder, a device, a
// socket: refused), and a record file that would be one of the run's own files.
#pragma once

#include <string>

#include "app/capture_plan.hpp"
#include "app/options.hpp"
#include "base/result.hpp"
#include "machine/files/stream_target.hpp"

namespace app {

struct CaptureTargets {
    // For one name (no %d), what is there: a stream is written into rather than replaced.
    machine::Target single;
    machine::Target records;  // what --metadata names, when it is given
};

// The targets, or the one-line reason the run may not start (a missing folder, a file
// that exists without -y, something that is not a file, records on a frame's own file).
base::Result<CaptureTargets> check_targets(const Options& options, const CapturePlan& plan);

}  // namespace app
