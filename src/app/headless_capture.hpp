// framegrab -o PATTERN: frames acquired through A's capture loop and saved without a
// terminal, to host paths as typed or to standard output, for scripts and cron.
#pragma once

#include <unistd.h>

#include "app/options.hpp"
#include "machine/work_report.hpp"

namespace app {

// Returns the process's exit status; `report` hears of each frame acquired and each file
// saved. `standard_output` is where -o - writes: -1 when the process started with it
// closed, which such a run then fails on.
int run_headless(const Options& options, machine::WorkReport& report = machine::no_work_report(),
                 int standard_output = STDOUT_FILENO);

}  // namespace app
