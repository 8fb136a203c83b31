// The caption's text and arithmetic: what it says in each state, how it fits the
// width, the time a series has left and the frame rate.
#include <gtest/gtest.h>

#include "host/caption/caption_text.hpp"

namespace {

using namespace std::chrono_literals;
using host::caption::caption_text;
using host::caption::CaptionFacts;
using host::caption::SeriesProgress;

const std::string kCard = "carte simulée en 0x300, PAL 25 images/s";

TEST(CaptionText, SaysWhatRunsNow)
{
    struct Case {
        CaptionFacts facts;
        std::string expected;
    };
    const Case cases[] = {
        {{kCard, {}, {}, {}}, kCard},
        {{kCard, 24.96, {}, {}}, kCard + " · 25,0 images/s"},
        {{kCard, 7.04, {}, {}}, kCard + " · 7,0 images/s"},
        {{kCard, {}, SeriesProgress{0, 999, {}}, {}}, kCard + " · image 0 / 999"},
        {{kCard, {}, SeriesProgress{12, 999, 125s}, {}}, kCard + " · image 12 / 999, reste 2 min 05 s"},
        {{kCard, {}, {}, "/srv/capture/img001.pcx"}, kCard + " · dernier fichier : /srv/capture/img001.pcx"},
        {{kCard, {}, SeriesProgress{3, 10, 1s}, "/a/b.pcx"},
         kCard + " · image 3 / 10, reste 1 s · dernier fichier : /a/b.pcx"},
        {{"carte ISA en 0x31C", {}, {}, {}}, "carte ISA en 0x31C"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(caption_text(c.facts, 200), c.expected);
    }
}

TEST(CaptionText, ALongPathKeepsItsEndAndTheLineFitsTheWidth)
{
    CaptionFacts facts{kCard, {}, {}, "/home/opérateur/acquisitions/essai-du-mardi/capture/img042.pcx"};
    std::string text = caption_text(facts, 80);
    EXPECT_EQ(host::caption::text_width(text), 80);
    EXPECT_EQ(text, kCard + " · dernier fichier : …/capture/img042.pcx");
    // Narrower than the card's own text: cut at the width, never inside a character.
    // No room for the label and a few characters of the name: the file is left out.
    CaptionFacts series{kCard, {}, SeriesProgress{12, 999, 39s}, "/srv/capture/abc012.pcx"};
    EXPECT_EQ(caption_text(series, 80), kCard + " · image 12 / 999, reste 39 s");
    EXPECT_EQ(caption_text(series, 97), kCard + " · image 12 / 999, reste 39 s · dernier fichier : …012.pcx");
    std::string narrow = caption_text(facts, 14);
    EXPECT_EQ(narrow, "carte simulée ");
    EXPECT_EQ(host::caption::text_width(narrow), 14);
}

TEST(CaptionText, ControlCharactersInAPathNeverReachTheTerminal)
{
    CaptionFacts facts{kCard, {}, {}, "/tmp/a\x1b]2;x\a\x7f.pcx"};
    EXPECT_EQ(caption_text(facts, 200), kCard + " · dernier fichier : /tmp/a?]2;x??.pcx");
}

TEST(CaptionText, TimeLeftIsThePaceSoFarOverTheImagesLeftRoundedUp)
{
    struct Case {
        std::chrono::nanoseconds elapsed;
        int saved;
        int total;
        std::optional<std::chrono::seconds> left;
    };
    const Case cases[] = {
        {0s, 0, 999, std::nullopt},  // nothing saved yet: no pace to go by
        {40ms, 1, 999, 40s},         // 998 x 40 ms = 39.92 s
        {400ms, 10, 999, 40s},       // 989 x 40 ms = 39.56 s
        {4s, 100, 100, 0s},          // done
        {1s, 1, 2, 1s},
        {1001ms, 1, 2, 2s},         // 1.001 s rounds up
        {3h, 998, 999, 11s},        // 10.82 s
        {10s, 5, 3, std::nullopt},  // more saved than asked: no estimate
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::caption::time_left(c.elapsed, c.saved, c.total), c.left)
            << c.elapsed.count() << " ns, " << c.saved << " / " << c.total;
    }
}

TEST(CaptionText, DurationsInSecondsMinutesAndHours)
{
    struct Case {
        long seconds;
        const char* text;
    };
    for (const Case& c : std::initializer_list<Case>{{0, "0 s"},
                                                     {59, "59 s"},
                                                     {60, "1 min 00 s"},
                                                     {125, "2 min 05 s"},
                                                     {3599, "59 min 59 s"},
                                                     {3600, "1 h 00 min"},
                                                     {3 * 3600 + 7 * 60 + 59, "3 h 07 min"}}) {
        EXPECT_EQ(host::caption::duration_text(std::chrono::seconds(c.seconds)), c.text);
    }
}

TEST(CaptionText, FramesPerSecond)
{
    EXPECT_DOUBLE_EQ(host::caption::frames_per_second(25, 1s), 25.0);
    EXPECT_DOUBLE_EQ(host::caption::frames_per_second(3, 120ms), 25.0);
    EXPECT_DOUBLE_EQ(host::caption::frames_per_second(5, 0s), 0.0);
}

TEST(CaptionText, CardText)
{
    EXPECT_EQ(host::caption::card_text(true, 768, "PAL 25 images/s"), kCard);
    EXPECT_EQ(host::caption::card_text(false, 0x31C, ""), "carte ISA en 0x31C");
}

// A camera or stream in place of the card's timing: what it is, its state, and its own
// rate (measured, or as it says before its second frame) or how it is triggered.
TEST(CaptionText, CameraText)
{
    using machine::CameraIdentity;
    using machine::CameraPace;
    using State = machine::LiveSource::State;
    const CameraIdentity genicam{CameraIdentity::Kind::camera, "Aravis-Fake-GV01", "Fake"};
    const CameraIdentity v4l2{CameraIdentity::Kind::camera, "/dev/video0", "UVC Camera"};
    const CameraIdentity stream{CameraIdentity::Kind::stream, "camera.lab:554", ""};
    const CameraPace half_a_frame{CameraPace::Trigger::none, 2s, 10ms};
    struct Case {
        machine::LiveSource::Status status;
        std::optional<std::string> trigger;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{genicam, half_a_frame, State::live, 0s, ""}, {}, "caméra Aravis-Fake-GV01, en direct, 0,5 images/s"},
        {{genicam, half_a_frame, State::live, 40ms, ""}, {}, "caméra Aravis-Fake-GV01, en direct, 25,0 images/s"},
        {{v4l2, {}, State::lost, 0s, ""}, {}, "caméra /dev/video0 (UVC Camera), signal perdu"},
        {{stream, {}, State::reconnecting, 0s, "no stream within 10 s"}, {}, "flux de camera.lab:554, reconnexion"},
        {{genicam, {CameraPace::Trigger::software, 40ms, 10ms}, State::live, 0s, ""},
         "software",
         "caméra Aravis-Fake-GV01, en direct, déclenchement logiciel"},
        {{genicam, {CameraPace::Trigger::line, 40ms, 10ms}, State::live, 0s, ""},
         "Line1",
         "caméra Aravis-Fake-GV01, en direct, déclenchement sur Line1"},
        // Left in trigger mode by an earlier run, with no --trigger of this one.
        {{genicam, {CameraPace::Trigger::line, 40ms, 10ms}, State::live, 0s, ""},
         {},
         "caméra Aravis-Fake-GV01, en direct, déclenchement externe"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::caption::camera_text(c.status, c.trigger), c.expected);
    }
}

}  // namespace
