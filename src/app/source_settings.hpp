// What --list-settings shows of each kind of source: a camera's features, a device's
// controls and formats, a file's or a stream's facts; the test chart's and a folder's as
// the card plays them.
#pragma once

#include <vector>

#include "app/listing_rows.hpp"
#include "app/source_kinds.hpp"
#include "base/result.hpp"
#include "host/cameras/stream_camera.hpp"

namespace app {

using Settings = base::Result<std::vector<SettingRow>>;

Settings test_chart_settings(const SourceRequest& request);
Settings picture_file_settings(const SourceRequest& request);
Settings folder_settings(const SourceRequest& request);
Settings genicam_settings(const SourceRequest& request);
// The device is the request's settings' head (v4l2:DEVICE), or else the source itself.
Settings v4l2_settings(const SourceRequest& request);
Settings stream_settings(const SourceRequest& request, const host::cameras::StreamScheme& scheme);

}  // namespace app
