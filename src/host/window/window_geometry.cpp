/*
 * Works out scales and centred areas in whole pixels, rounding down, from nothing but the sizes
 * passed in.
 */
#include "host/window/window_geometry.hpp"

#include <algorithm>

namespace host::window {

Area monitor_area(int window_width, int window_height)
{
    // Widths are whole multiples of 4 on a 4:3 grid so that the sides stay exactly 4:3.
    int units = std::max(0, std::min(window_width / 4, window_height / 3));
    // A window of 1000 x 600 gives min(250, 200) = 200 units: 800 x 600 at x = 100, y = 0.
    int width = units * 4;
    int height = units * 3;
    return {(window_width - width) / 2, (window_height - height) / 2, width, height};
}

int whole_scale(int picture_width, int picture_height, int room_width, int room_height)
{
    return std::max(1, std::min(room_width / picture_width, room_height / picture_height));
}

Area whole_scale_area(int picture_width, int picture_height, int window_width, int window_height)
{
    int scale = whole_scale(picture_width, picture_height, window_width, window_height);
    int width = picture_width * scale;
    int height = picture_height * scale;
    // At scale 1 a window smaller than the picture gives negative offsets: 320 in 300 starts at
    // -10, cutting both sides alike.
    return {(window_width - width) / 2, (window_height - height) / 2, width, height};
}

}  // namespace host::window
