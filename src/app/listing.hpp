// --list-sources and --list-settings: the list on stdout in the form asked for, what
// could not be looked at on stderr, and the exit status that says whether the list is whole.
#pragma once

#include "app/options.hpp"

namespace app {

// 0: the list is whole (an empty one too); 1: something could not be looked at, or the
// list could not be written.
int run_listing(const Options& options);

}  // namespace app
