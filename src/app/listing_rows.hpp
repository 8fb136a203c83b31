// The rows --list-sources and --list-settings are made of, as the kinds of source give
// them, and the tables they make: one column set for every kind, so that a script reads
// a camera's features, a device's controls and a file's facts alike.
#pragma once

#include <string>
#include <vector>

#include "app/listing_table.hpp"
#include "base/result.hpp"

namespace app {

// A source --list-sources found: KIND:ID is the --source that opens it.
struct SourceRow {
    std::string kind;     // genicam, v4l2
    std::string id;       // a camera's vendor-model-serial, a device's path
    std::string address;  // a camera's network address, a device's bus
    std::string vendor;
    std::string model;  // a camera's model, a device's card name
    std::string serial;
    std::string driver;                // the protocol Aravis speaks to a camera, a device's driver
    std::vector<std::string> formats;  // "yuyv422 640x480 1280x720" for each of a device's formats
};

struct FoundSources {
    std::vector<SourceRow> rows;
    std::vector<base::Failure> failures;  // what could not be looked at, "PATH: why"
};

// One setting (or fact) of a source, as --list-settings shows it.
struct SettingRow {
    std::string name;   // as a setting after the source names it
    std::string type;   // integer, float, boolean, enumeration, menu, string, size, format, ...
    std::string value;  // now, as a setting writes it
    std::string minimum;
    std::string maximum;
    std::string step;
    std::string unit;
    std::vector<std::string> choices;
    std::string access;  // rw, ro or wo, then what holds it now (unavailable, locked, inactive, busy)
    std::string about;
};

Table sources_table(const std::vector<SourceRow>& rows);
Table settings_table(const std::vector<SettingRow>& rows);

}  // namespace app
