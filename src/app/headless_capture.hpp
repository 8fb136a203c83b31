// framegrab -o PATTERN: frames acquired through A's capture loop and saved without a
// terminal, to host paths as typed or to standard output, for scripts and cron.
#pragma once

#include "app/options.hpp"
#include "machine/work_report.hpp"

namespace app {

// Returns the process's exit status; `report` hears of each frame acquired and each file
// saved.
int run_headless(const Options& options, machine::WorkReport& report = machine::no_work_report());

}  // namespace app
