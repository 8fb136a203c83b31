// A GenICam camera's features as its description file gives them: each one reachable from
// the Root category, in its order, then those the file leaves outside it (categories of
// their own, features no other node stands behind); each with its type, its value now, its
// range or choices and what may be done with it.
#pragma once

#include <string>
#include <vector>

#include "base/result.hpp"

namespace host::cameras {

struct CameraFeature {
    std::string name;
    std::string type;   // integer, float, enumeration, boolean, string, command, register
    std::string value;  // as a setting writes it; empty for a command, or when it cannot be read now
    std::string minimum;
    std::string maximum;
    std::string step;
    std::string unit;
    std::vector<std::string> choices;  // an enumeration's entries available now; false and true
    std::string access;                // rw, ro or wo, then "unavailable" or "locked" when so now
    std::string about;                 // the camera's description of it
};

// The camera `id` names (or the first found, for an empty one), looked at without
// changing it; the reason, in Aravis's words, when it cannot be opened.
base::Result<std::vector<CameraFeature>> list_camera_features(const std::string& id);

}  // namespace host::cameras
