// The one parser of KIND[:HEAD][,name=value,...] that --source and --card share.
#include <gtest/gtest.h>

#include "app/kind_settings.hpp"

namespace {

using app::Setting;
constexpr app::SettingsSyntax kCamera{"a camera setting", "Feature=Value"};
// The true lets a first part holding an equals sign, as in ":fail-after=2", be a setting; for
// kCamera the same shape is a head.
constexpr app::SettingsSyntax kCard{"a card setting", "name=value", true};

TEST(KindSettings, SplitsTheHeadFromTheSettingsInOrder)
{
    struct Case {
        const char* rest;
        const app::SettingsSyntax& syntax;
        // nullopt means no head was written, while an empty string means a colon with nothing
        // after it.
        std::optional<std::string> head;
        std::vector<Setting> settings;
    };
    // A value keeps any later equals sign, so "Trigger=a=b" gives "a=b". Only the first colon
    // introduces the head: in ":0x304:fail-after=5" the rest up to the comma holds an equals sign,
    // so it is one setting named "0x304:fail-after".
    const Case cases[] = {
        {"", kCamera, std::nullopt, {}},
        {":", kCamera, "", {}},
        {":cam-1", kCamera, "cam-1", {}},
        {",Gain=2", kCamera, std::nullopt, {{"Gain", "2"}}},
        {":cam,ExposureTime=10000,Gain=2", kCamera, "cam", {{"ExposureTime", "10000"}, {"Gain", "2"}}},
        {":cam,Trigger=a=b", kCamera, "cam", {{"Trigger", "a=b"}}},
        {":Gain=2", kCamera, "Gain=2", {}},  // a head is a head unless the kind says otherwise
        {":fail-after=2", kCard, std::nullopt, {{"fail-after", "2"}}},
        {":0x304,fail-after=5", kCard, "0x304", {{"fail-after", "5"}}},
        {":0x304:fail-after=5", kCard, std::nullopt, {{"0x304:fail-after", "5"}}},
    };
    for (const Case& c : cases) {
        auto parsed = app::parse_settings(c.rest, c.syntax);
        ASSERT_TRUE(parsed) << c.rest << ": " << parsed.error().reason;
        EXPECT_EQ(parsed->head, c.head) << c.rest;
        EXPECT_EQ(parsed->settings, c.settings) << c.rest;
    }
}

TEST(KindSettings, ASettingWithoutNameOrValueIsRefusedQuoted)
{
    struct Case {
        const char* rest;
        const char* quoted;
    };
    // Only the offending piece is quoted, so a doubled or trailing comma quotes an empty string.
    // Text that starts with neither colon nor comma is quoted whole.
    for (const Case& c : {Case{":cam,Gain", "Gain"}, Case{":cam,=2", "=2"}, Case{":cam,Gain=", "Gain="},
                          Case{":cam,,Gain=2", ""}, Case{",Gain=2,", ""}, Case{"x,Gain=2", "x,Gain=2"}}) {
        auto parsed = app::parse_settings(c.rest, kCamera);
        ASSERT_FALSE(parsed) << c.rest;
        // The wording is built from both strings of kCamera, so changing either one changes this
        // text.
        EXPECT_EQ(parsed.error().reason,
                  std::string("a camera setting is written Feature=Value, not \"") + c.quoted + "\"");
    }
}

TEST(KindSettings, AKindIsItsNameAloneOrBeforeItsSettings)
{
    // After the name, only the end of the text, a colon or a comma may follow.
    for (const char* text : {"genicam", "genicam:", "genicam:cam", "genicam,Gain=2"}) {
        EXPECT_TRUE(app::names_kind(text, "genicam")) << text;
    }
    // A longer word, a path or another case is not the kind.
    for (const char* text : {"genicamera.png", "genica", "./genicam", "genicam.d", "GENICAM", ""}) {
        EXPECT_FALSE(app::names_kind(text, "genicam")) << text;
    }
}

}  // namespace
