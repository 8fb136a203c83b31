/*
 * Tells whether a source string means a GenICam camera and splits it into an id and an ordered
 * list of features. parse_genicam() relies on names_genicam() having accepted the string, since it
 * skips the scheme without checking it.
 */
#include "host/cameras/genicam_source.hpp"

#include <sstream>
#include <string_view>

namespace host::cameras {
namespace {

constexpr std::string_view kScheme = "genicam";

}  // namespace

bool names_genicam(const std::string& source)
{
    // The character after the scheme must be a separator, so "genicamera" is not taken.
    return source == kScheme || (source.starts_with(kScheme) && source.size() > kScheme.size() &&
                                 (source[kScheme.size()] == ':' || source[kScheme.size()] == ','));
}

std::optional<GenicamSource> parse_genicam(const std::string& source, std::string& error)
{
    GenicamSource wanted;
    // "genicam" and "genicam:" both end here, with no id and no features.
    if (source.size() <= kScheme.size() + 1) {
        return wanted;
    }
    std::istringstream parts(source.substr(kScheme.size() + 1));
    if (source[kScheme.size()] == ':') {
        std::getline(parts, wanted.id, ',');
    }
    for (std::string part; std::getline(parts, part, ',');) {
        const std::size_t equals = part.find('=');
        // The first '=' splits, so "A=b=c" gives "A" and "b=c"; an empty name, value or part is
        // refused.
        if (equals == 0 || equals == std::string::npos || equals + 1 == part.size()) {
            error = "a camera setting is written Feature=Value, not \"" + part + "\"";
            return std::nullopt;
        }
        wanted.features.emplace_back(part.substr(0, equals), part.substr(equals + 1));
    }
    return wanted;
}

}  // namespace host::cameras
