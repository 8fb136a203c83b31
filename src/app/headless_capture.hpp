// framegrab -o PATTERN: frames acquired through A's capture loop and saved without a
// terminal, to host paths as typed or to standard output, for scripts and cron.
#pragma once

#include "app/options.hpp"

namespace app {

// Returns the process's exit status.
int run_headless(const Options& options);

}  // namespace app
