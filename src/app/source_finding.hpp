// What --list-sources finds of each kind of source that can be looked for: the GenICam
// cameras that answer, the V4L2 capture devices of the machine.
#pragma once

#include "app/listing_rows.hpp"

namespace app {

FoundSources find_genicam_cameras();
FoundSources find_v4l2_devices();

}  // namespace app
