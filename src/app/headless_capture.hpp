// framegrab -o PATTERN: frames acquired as the series command acquires them and saved
// without a terminal, for scripts and cron. Returns the process's exit status.
#pragma once

#include "app/options.hpp"
#include "machine/work_report.hpp"

namespace app {

// `report` hears of each frame acquired and each file saved.
int run_headless(const Options& options, machine::WorkReport& report = machine::no_work_report());

}  // namespace app
