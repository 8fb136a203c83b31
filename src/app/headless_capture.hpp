// framegrab -o PATTERN: frames acquired as the series command acquires them and saved
// without a terminal, for scripts and cron. Returns the process's exit status.
#pragma once

#include "app/options.hpp"

namespace app {

int run_headless(const Options& options);

}  // namespace app
