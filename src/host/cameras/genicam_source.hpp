// What --source=genicam[:ID][,Feature=Value,...] names: a camera (the first one found when
// no id is given) and the GenICam features to set, in order, before acquisition starts.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host::cameras {

struct GenicamSource {
    std::string id;  // empty: the first camera found
    std::vector<std::pair<std::string, std::string>> features;
};

// Whether `source` is meant for a GenICam camera at all: "genicam", "genicam:..." or
// "genicam,...".
bool names_genicam(const std::string& source);
// The camera and its settings, or nullopt with `error` saying what is wrong.
std::optional<GenicamSource> parse_genicam(const std::string& source, std::string& error);

}  // namespace host::cameras
