// The simulated card's live signal as --source names it, opened by the row of the source
// table (source_kinds.hpp) that it matches.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/kind_settings.hpp"
#include "app/source_kinds.hpp"
#include "base/result.hpp"
#include "frame/native_picture.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/video_source.hpp"
#include "machine/grabber/video_timing.hpp"

namespace app {

// The row a source matches, and the settings it holds after its kind.
struct NamedSource {
    const SourceKind* kind;
    KindSettings settings;
};

// The reason is one line: "cannot use the source ...".
base::Result<NamedSource> read_source(const std::string& source);

// The reason is one line: "cannot use the source ...". `clock` must be safe to read from
// another thread. `ca_file`: the certificate authorities an https:// source's certificate
// must come from (empty: the system's). With `native`, the source keeps its own pictures
// beside the card's; `notice` is told what the opening waits for, if it waits.
base::Result<std::unique_ptr<machine::VideoSource>>
open_source(const std::string& source, machine::VideoTiming timing, const machine::Clock& clock,
            const CameraRequest& camera = {}, const std::string& ca_file = {},
            std::optional<frame::NativeWanted> native = {},
            const std::function<void(const std::string&)>& notice = nullptr);

}  // namespace app
