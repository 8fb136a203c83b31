// The settings that --source and --card take after their kind: KIND[:HEAD][,name=value,...],
// read by one parser whatever the kind, so that every kind splits and refuses them alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace app {

struct Setting {
    std::string name;
    std::string value;
    bool operator==(const Setting&) const = default;
};

// How a kind's settings are spoken of in its messages: "a camera setting is written
// Feature=Value, not ...".
struct SettingsSyntax {
    const char* what;  // looked up where a refusal says it
    const char* written;
    // Whether a HEAD that holds '=' is the first setting instead (sim:fail-after=2).
    bool head_may_be_a_setting = false;
};

struct KindSettings {
    std::optional<std::string> head;  // what follows ':' up to the first ','; unset without ':'
    std::vector<Setting> settings;    // in the order written
};

// Whether `text` names the kind `name`: the name alone, or followed by ':' or ','.
bool names_kind(std::string_view text, std::string_view name);

// `rest` is what follows the kind's name: empty, ":HEAD[,name=value,...]" or
// ",name=value[,...]". A setting without a name or a value is refused, quoted.
base::Result<KindSettings> parse_settings(std::string_view rest, const SettingsSyntax& syntax);

}  // namespace app
