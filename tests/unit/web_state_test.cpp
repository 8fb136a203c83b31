// /state.json as the commands' reports make it: the command running, B's rate, A's and a
// headless run's progress, the last file; and text that stays valid JSON whatever it holds.
#include <gtest/gtest.h>
#include <vector>

#include "host/web/json_text.hpp"
#include "host/web/web_state.hpp"

namespace {

using namespace std::chrono_literals;
using host::web::Signal;
using host::web::WebState;

// The value of one field, as the object writes it.
std::string field(const std::string& json, const std::string& name)
{
    // The quotes and the colon make the name match a whole key; the first match in the text is
    // taken, at whatever depth it stands.
    const std::string key = "\"" + name + "\":";
    const std::size_t at = json.find(key);
    if (at == std::string::npos) {
        // Without quotes this is no JSON value, so a missing field cannot pass for one that is
        // null.
        return "<missing>";
    }
    const std::size_t start = at + key.size();
    std::size_t end = start;
    // Counts the braces opened inside the value, so the commas of an object do not end it:
    // {"saved":4,"total":10} goes to depth 1, passes its comma, returns to 0 at its brace and ends
    // at the next comma. Square brackets are not counted.
    int depth = 0;
    bool quoted = false;
    for (; end < json.size(); ++end) {
        const char c = json[end];
        if (quoted) {
            // Steps over the character after a backslash. c still holds the backslash, so the
            // string stays open and an escaped quote does not close it.
            end += c == '\\' ? 1 : 0;
            quoted = c != '"';
        } else if (c == '"') {
            quoted = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' || c == ',') {
            // At depth 0 this comma or brace belongs to the enclosing object, and is left out of
            // the value.
            if (depth == 0) {
                break;
            }
            depth -= c == '}' ? 1 : 0;
        }
    }
    return json.substr(start, end - start);
}

TEST(JsonString, EscapesAndKeepsOnlyWellFormedUtf8)
{
    struct Case {
        std::string text;
        const char* json;
    };
    for (const Case& c : {
             Case{"C:/capture/img001.pcx", R"("C:/capture/img001.pcx")"},
             Case{"a\"b\\c", R"("a\"b\\c")"},
             Case{"tab\there\nnul" + std::string(1, '\0') + "\x7f", R"("tab\u0009here\u000anul\u0000\u007f")"},
             Case{"carte simulée €𝄞", R"("carte simulée €𝄞")"},
             Case{"bad\xff", R"("bad\ufffd")"},
             Case{"overlong\xc0\xaf", R"("overlong\ufffd\ufffd")"},
             Case{"surrogate\xed\xa0\x80", R"("surrogate\ufffd\ufffd\ufffd")"},
             Case{"cut\xe2\x82", R"("cut\ufffd\ufffd")"},
             Case{"beyond\xf4\x90\x80\x80", R"("beyond\ufffd\ufffd\ufffd\ufffd")"},
         }) {
        EXPECT_EQ(host::web::json_string(c.text), c.json);
    }
}

TEST(WebState, FollowsTheCommandsOfTheMainScreen)
{
    // This clock moves only when the test advances it, so rates and times left come out exact.
    machine::ManualClock clock;
    WebState state(clock, {false, "test", "carte simulée en 0x300, PAL 25 images/s", 0});
    std::string json = state.json(Signal::live);
    EXPECT_EQ(field(json, "mode"), R"("interactive")");
    EXPECT_EQ(field(json, "card"), R"("carte simulée en 0x300, PAL 25 images/s")");
    EXPECT_EQ(field(json, "signal"), R"("live")");
    EXPECT_EQ(field(json, "command"), "null");
    EXPECT_EQ(field(json, "frames_per_second"), "null");
    EXPECT_EQ(field(json, "series"), "null");
    EXPECT_EQ(field(json, "last_file"), "null");

    // B at 25 frames a second: a rate once half a second of frames is in.
    state.command_started('B');
    // The 14th frame comes 13 x 40 = 520 ms after the first, just past the half second; 13 frames
    // would span only 480 ms. 13 intervals in 0.52 s make 25.00.
    for (int i = 0; i < 14; ++i) {
        state.frame_shown();
        clock.advance(40ms);
    }
    json = state.json(Signal::live);
    EXPECT_EQ(field(json, "command"), R"("B")");
    EXPECT_EQ(field(json, "frames_per_second"), "25.00");
    state.preview_ended();
    state.command_ended();
    // The signal is handed in with each call, whereas the command and its rate are state that the
    // two calls above have cleared.
    json = state.json(Signal::frozen);
    EXPECT_EQ(field(json, "command"), "null");
    EXPECT_EQ(field(json, "frames_per_second"), "null");
    EXPECT_EQ(field(json, "signal"), R"("frozen")");

    // A: 4 of 10 saved in 2 s leaves 3 s.
    state.command_started('A');
    // The clock has not moved since the command started, so the 2 s that follow are the whole time
    // of the four files: 0.5 s each, and six remain.
    state.series_progress(0, 10, {});
    clock.advance(2s);
    state.series_progress(4, 10, "/srv/capture/img004.pcx");
    json = state.json(Signal::live);
    EXPECT_EQ(field(json, "series"), R"({"saved":4,"total":10,"seconds_left":3})");
    EXPECT_EQ(field(json, "last_file"), R"("/srv/capture/img004.pcx")");
    // The end of a series brings its own last file, which stays on show after the series and the
    // command are gone.
    state.series_ended("/srv/capture/img010.pcx");
    state.command_ended();
    json = state.json(Signal::live);
    EXPECT_EQ(field(json, "series"), "null");
    EXPECT_EQ(field(json, "last_file"), R"("/srv/capture/img010.pcx")");

    // No command is running here, and the last file is still updated.
    state.file_written("/srv/capture/img011.pcx");
    EXPECT_EQ(field(state.json(Signal::live), "last_file"), R"("/srv/capture/img011.pcx")");
}

TEST(WebState, AHeadlessRunCountsItsFilesAndHandsOnItsFrames)
{
    machine::ManualClock clock;
    // Declared before the state that is given its address, so it is destroyed after it.
    host::web::FrameMailbox mailbox;
    WebState state(clock, {true, "/srv/clip.mp4", "carte simulée en 0x300, PAL 25 images/s", 5}, &mailbox);
    // With no file saved there is no pace to reckon from, so the time left is null while the total
    // is already known.
    EXPECT_EQ(field(state.json(Signal::waiting), "series"), R"({"saved":0,"total":5,"seconds_left":null})");

    // imagehi is the top of the picture, imagelow the bottom.
    const std::vector<std::uint8_t> low(frame::kHalfBytes, 200);
    // The halves have different levels, so that exchanging them would show: frame_acquired takes
    // the low half first, but the picture begins with the high one.
    const std::vector<std::uint8_t> hi(frame::kHalfBytes, 100);
    // The frames come at 0 s and 1 s, one interval of a second, hence 1.00. The second file is
    // written at 2 s, so the pace is one a second and the three left need 3 s.
    for (int i = 0; i < 2; ++i) {
        state.frame_acquired(low, hi);
        clock.advance(1s);
        state.file_written("/srv/lapse/img00" + std::to_string(i + 1) + ".png");
    }
    const std::string json = state.json(Signal::live);
    EXPECT_EQ(field(json, "mode"), R"("headless")");
    EXPECT_EQ(field(json, "series"), R"({"saved":2,"total":5,"seconds_left":3})");
    EXPECT_EQ(field(json, "last_file"), R"("/srv/lapse/img002.png")");
    EXPECT_EQ(field(json, "frames_per_second"), "1.00");

    std::vector<std::uint8_t> picture(frame::kFrameBytes);
    auto shown = mailbox.render(host::web::GreyFrame(picture.data(), picture.size()));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->id, 2U);
    // The first and last byte of each half are read, which places the seam exactly at kHalfBytes.
    EXPECT_EQ(picture.front(), 100);
    EXPECT_EQ(picture[frame::kHalfBytes - 1], 100);
    EXPECT_EQ(picture[frame::kHalfBytes], 200);
    EXPECT_EQ(picture.back(), 200);
}

TEST(WebState, BeforeTheFirstFrameTheMailboxHasNothingToShow)
{
    // No WebState feeds this mailbox. Its render must report that there is no frame, so that a
    // caller does not take the buffer for a picture.
    host::web::FrameMailbox mailbox;
    std::vector<std::uint8_t> picture(frame::kFrameBytes);
    EXPECT_EQ(mailbox.now().signal, Signal::waiting);
    EXPECT_FALSE(mailbox.render(host::web::GreyFrame(picture.data(), picture.size())));
}

}  // namespace
