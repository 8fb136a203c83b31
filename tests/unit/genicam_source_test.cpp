// What --source=genicam... names: which camera, and the features to set in order.
#include <gtest/gtest.h>

#include "host/cameras/genicam_source.hpp"

namespace {

using host::cameras::GenicamSource;
using Features = std::vector<std::pair<std::string, std::string>>;

TEST(GenicamSource, NamesTheCameraAndItsFeaturesInOrder)
{
    struct Case {
        const char* source;
        const char* id;
        // A list of pairs and not a map, so that the comparison below also checks the order of the
        // features.
        Features features;
    };
    // The id runs from the colon to the first comma and is empty when there is none. Each setting
    // is split at its first equals sign, so Trigger=a=b gives the value a=b.
    const Case cases[] = {
        {"genicam", "", {}},
        {"genicam:", "", {}},
        {"genicam:Aravis-Fake-GV01", "Aravis-Fake-GV01", {}},
        {"genicam:192.168.0.5", "192.168.0.5", {}},
        {"genicam,Gain=2", "", {{"Gain", "2"}}},
        {"genicam:cam-1,ExposureTime=10000,Gain=2,PixelFormat=Mono8",
         "cam-1",
         {{"ExposureTime", "10000"}, {"Gain", "2"}, {"PixelFormat", "Mono8"}}},
        {"genicam:cam,Trigger=a=b", "cam", {{"Trigger", "a=b"}}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(host::cameras::names_genicam(c.source)) << c.source;
        std::string error;
        auto wanted = host::cameras::parse_genicam(c.source, error);
        ASSERT_TRUE(wanted) << c.source << ": " << error;
        EXPECT_EQ(wanted->id, c.id) << c.source;
        EXPECT_EQ(wanted->features, c.features) << c.source;
    }
}

TEST(GenicamSource, ASettingWithoutNameOrValueIsRefused)
{
    // In turn: no equals sign, no name, no value, and an empty setting between two commas.
    for (const char* source : {"genicam:cam,Gain", "genicam:cam,=2", "genicam:cam,Gain=", "genicam:cam,,Gain=2"}) {
        std::string error;
        EXPECT_FALSE(host::cameras::parse_genicam(source, error)) << source;
        EXPECT_NE(error.find("Feature=Value"), std::string::npos) << error;
    }
}

TEST(GenicamSource, OtherSourcesAreNotCameras)
{
    // The word counts only in lower case and when it ends there or a colon or comma follows, so
    // file names that merely begin with it stay files.
    for (const char* source : {"test", "genicamera.png", "./genicam", "genicam.d", "GENICAM"}) {
        EXPECT_FALSE(host::cameras::names_genicam(source)) << source;
    }
}

}  // namespace
