// Where the monitor and the preview put their pictures in a window of any size.
#include <gtest/gtest.h>

#include "host/window/window_geometry.hpp"

namespace {

using host::window::Area;

TEST(WindowGeometry, TheMonitorShowsTheFrameAt4To3CentredInAnyWindow)
{
    struct Case {
        int width, height;
        Area area;
    };
    for (const Case& c : std::initializer_list<Case>{{640, 480, {0, 0, 640, 480}},
                                                     {1000, 480, {180, 0, 640, 480}},  // bars left and right
                                                     {640, 1000, {0, 260, 640, 480}},  // bars above and below
                                                     {641, 482, {0, 1, 640, 480}},     // exactly 4:3, never stretched
                                                     {3, 3, {1, 1, 0, 0}}}) {          // too small for a pixel
        EXPECT_EQ(host::window::monitor_area(c.width, c.height), c.area) << c.width << " x " << c.height;
    }
}

TEST(WindowGeometry, ThePreviewTakesTheLargestWholeScaleThatFits)
{
    struct Case {
        int width, height;
        Area area;
    };
    for (const Case& c : std::initializer_list<Case>{{960, 600, {0, 0, 960, 600}},
                                                     {959, 600, {159, 100, 640, 400}},  // 3 does not fit: 2
                                                     {1000, 650, {20, 25, 960, 600}},
                                                     {100, 100, {-110, -50, 320, 200}}}) {  // at least 1
        EXPECT_EQ(host::window::whole_scale_area(320, 200, c.width, c.height), c.area) << c.width << " x " << c.height;
    }
}

}  // namespace
