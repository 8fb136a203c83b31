// The simulated card's live signal as --source names it, opened by the row of the source
// table (source_kinds.hpp) that it matches.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "frame/native_picture.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/video_source.hpp"
#include "machine/grabber/video_timing.hpp"

namespace app {

// The reason is one line: "cannot use the source ...". `clock` must be safe to read from
// another thread. `ca_file`: the certificate authorities an https:// source's certificate
// must come from (empty: the system's). With `native`, the source keeps its own pictures
// beside the card's.
base::Result<std::unique_ptr<machine::VideoSource>> open_source(const std::string& source, machine::VideoTiming timing,
                                                                const machine::Clock& clock,
                                                                const std::string& ca_file = {},
                                                                std::optional<frame::NativeWanted> native = {});

}  // namespace app
