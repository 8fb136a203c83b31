// Where a picture goes inside a window of any size: the card's frame at 4:3 as large as it
// fits, the mode-13h picture at the largest whole multiple of its pixels; both centred.
#pragma once

namespace host::window {

struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Area&) const = default;
};

// The largest 4:3 area that fits, centred (a monitor shows the 512 x 256 frame at 4:3).
Area monitor_area(int window_width, int window_height);

// The whole number of window pixels per picture pixel that fits, at least 1.
int whole_scale(int picture_width, int picture_height, int room_width, int room_height);

// The picture at whole_scale(), centred.
Area whole_scale_area(int picture_width, int picture_height, int window_width, int window_height);

}  // namespace host::window
