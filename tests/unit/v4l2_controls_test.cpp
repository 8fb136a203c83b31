// A V4L2 control's name as a setting writes it, from the driver's words, as v4l2-ctl
// names it, so that what people read in its list they can type.
#include <gtest/gtest.h>

#include "host/cameras/v4l2_controls.hpp"

namespace {

TEST(V4l2ControlName, LowerCaseWithOneUnderscoreForEachRunOfOtherCharacters)
{
    struct Case {
        const char* label;
        const char* name;
    };
    for (const Case& c : {
             Case{"Brightness", "brightness"},
             Case{"Exposure Time, Absolute", "exposure_time_absolute"},
             Case{"White Balance Temperature, Auto", "white_balance_temperature_auto"},
             Case{"H.264 Profile", "h_264_profile"},
             Case{"  Zoom (Absolute) ", "zoom_absolute"},
             Case{"Gain %", "gain"},
             Case{"", ""},
         }) {
        EXPECT_EQ(host::cameras::control_name(c.label), c.name) << c.label;
    }
}

}  // namespace
