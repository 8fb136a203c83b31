// Every kind of source --source names, one row each: what it matches, the settings it
// takes, how it opens and its help line. --help's source lines are made from it and a test
// holds the manual page's source list to it, so a kind is added here (and, if it is a
// camera of a new sort, by its back-end in host/cameras).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/kind_settings.hpp"
#include "app/listing_rows.hpp"
#include "app/option_row.hpp"
#include "base/result.hpp"
#include "frame/native_picture.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/video_source.hpp"
#include "machine/grabber/video_timing.hpp"

namespace app {

// What the run asks of a camera beyond the source's own settings.
struct CameraRequest {
    std::optional<std::string> trigger;  // --trigger: "software", or the camera's input (Line0...)
    bool read_back = false;              // exposure and gain read with each frame, for the record
};

// What a row's opener is given.
struct SourceRequest {
    std::string source;     // as typed
    KindSettings settings;  // read from it, for a kind that takes settings
    machine::VideoTiming timing;
    const machine::Clock& clock;  // safe to read from another thread
    CameraRequest camera;
    std::string ca_file;  // for a stream over TLS: the authorities it must come from (empty: the system's)
    std::optional<frame::NativeWanted> native;  // set: the source keeps its own pictures too
    // Told what the opening waits for, when it waits (a camera another program holds).
    std::function<void(const std::string&)> notice = nullptr;
};

struct SourceKind {
    enum class Match {
        name,          // the source is `text` itself
        kind,          // `text` alone, or followed by its settings (":..." or ",...")
        prefix,        // the source starts with `text`
        regular_file,  // a path, by what it names
        folder,
        v4l2_device,
    };
    using Opener = std::function<base::Result<std::unique_ptr<machine::VideoSource>>(const SourceRequest&)>;
    using Describer = std::function<base::Result<std::vector<SettingRow>>(const SourceRequest&)>;
    using Finder = std::function<FoundSources()>;

    const char* name;  // as the list of kinds in a refusal names it, looked up there
    Match match;
    const char* text;                // for name, kind and prefix matches; empty otherwise
    const SettingsSyntax* settings;  // null: the kind takes none
    const char* form;                // as --help and the manual page write it after --source=
    HelpText help;
    Opener open;
    Describer describe;        // what --list-settings shows of such a source
    Finder find = nullptr;     // how --list-sources looks for them; null: they are not looked for
    bool has_trigger = false;  // --trigger applies to it
};

const std::vector<SourceKind>& source_kinds();

// The row `source` names. Names and prefixes are matched first (test, genicam, v4l2:, a
// URL of a scheme in the table), then a path by what it is; otherwise why it is none.
// A source written KIND:... with a kind the table does not hold is refused as an unknown
// kind, unless a file or folder has that name: a path may hold a colon.
base::Result<const SourceKind*> source_kind_of(const std::string& source);

}  // namespace app
