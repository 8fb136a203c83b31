// The preview: mode 13h and its palette on the emulated VGA, the half-size drawing, and
// M and B through a scripted keyboard.
#include <gtest/gtest.h>

#include "app/main_loop.hpp"
#include "card_rig.hpp"
#include "expected_screens.hpp"
#include "host/terminal/pictures/picture_geometry.hpp"
#include "preview/preview_commands.hpp"
#include "preview/vga_preview.hpp"

namespace {

using machine::Vga;

// The first tests work on the VGA directly, through its ports, its mode switch and the half-size
// copy into its framebuffer. The command tests type keys into a rig, mostly let PreviewRig::run
// play them through the main loop until the script ends, and then look at what is left: the
// screen, the message line, the number of frames the simulated card froze and the keys not yet
// read. The last test is plain arithmetic on terminal sizes.
TEST(Dac, KeepsSixBitsAndMovesToTheNextEntryAfterBlue)
{
    machine::PortBus bus;
    Vga vga;
    vga.attach(bus);
    bus.out(0x3C8, 10);
    // Three writes fill an entry as red, green, blue, so six fill entries 10 and 11. Only the low
    // six bits stay: 64 becomes 0, 65 becomes 1 and 255 becomes 63.
    for (std::uint8_t v : {1, 2, 3, 64, 65, 255}) {
        bus.out(0x3C9, v);
    }
    EXPECT_EQ(vga.dac()[10], (Vga::DacEntry{1, 2, 3}));
    EXPECT_EQ(vga.dac()[11], (Vga::DacEntry{0, 1, 63}));
    bus.out(0x3C8, 255);
    bus.out(0x3C9, 7);
    bus.out(0x3C8, 5);  // a new index starts again at red
    bus.out(0x3C9, 9);
    EXPECT_EQ(vga.dac()[255][0], 7);
    EXPECT_EQ(vga.dac()[5][0], 9);
    // Entry 5 has its red only, so the index has not moved on.
    EXPECT_EQ(bus.in(0x3C8), 5);
}

TEST(Configdisplay, EntersMode13ClearedWithAGreyRamp)
{
    machine::PortBus bus;
    Vga vga;
    vga.attach(bus);
    vga.set_mode(machine::VideoMode::graphics13);
    // The mode is already 13h and the screen is marked, so the pixel goes back to 0 only if
    // configdisplay clears the screen even without a change of mode.
    vga.framebuffer()[1000] = 42;
    preview::configdisplay(vga, bus);
    EXPECT_EQ(vga.mode(), machine::VideoMode::graphics13);
    EXPECT_EQ(vga.pixels()[1000], 0) << "the BIOS set-mode clears the screen";
    for (int k = 0; k < 256; ++k) {
        // The ramp runs four times over the 256 entries: entry 63 is the brightest, 64 is black
        // again and 255 is back at 63.
        const auto level = static_cast<std::uint8_t>(k & 0x3F);
        ASSERT_EQ(vga.dac()[k], (Vga::DacEntry{level, level, level})) << k;
    }
    vga.set_mode(machine::VideoMode::text3);
    EXPECT_EQ(vga.text().at(0, 0), ' ');
}

TEST(Display, PlacesBothHalvesAtHalfSize)
{
    Vga vga;
    frame::Frame frame;
    for (std::size_t i = 0; i < frame::kHalfBytes; ++i) {
        int row = static_cast<int>(i / 512);
        int col = static_cast<int>(i % 512);
        // Odd rows and odd columns hold 255 (level 63), which the even ones never reach.
        bool odd = (row % 2) != 0 || (col % 2) != 0;
        // Even pixels hold at most 4 * 62 = 248, which leaves level 63 as the mark of a wrongly
        // sampled one. The factor 3 in imagelow tells the halves apart: source row 2, column 4
        // gives level 3 in imagehi and 5 in imagelow.
        frame.imagehi[i] = odd ? 255 : static_cast<std::uint8_t>(4 * ((row / 2 + col / 2) % 63));
        frame.imagelow[i] = odd ? 255 : static_cast<std::uint8_t>(4 * ((row / 2 * 3 + col / 2) % 63));
    }
    // Both patterns are 0 in this corner, like the border, so the corners get values of their own
    // to show where each half begins.
    frame.imagehi[0] = 200;
    frame.imagelow[0] = 100;
    preview::display(vga.framebuffer(), frame.low(), frame.hi());
    const auto& fb = vga.pixels();
    // imagehi is the upper half although display takes it last. Each half covers 256 x 64 pixels
    // from column 36, imagehi from row 41 and imagelow from row 105.
    EXPECT_EQ(fb[41 * 320 + 36], 50) << "imagehi[0]";
    EXPECT_EQ(fb[105 * 320 + 36], 25) << "imagelow[0]";
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            std::uint8_t v = fb[static_cast<std::size_t>(y) * 320 + x];
            bool inside = x >= 36 && x < 292 && y >= 41 && y < 169;
            if (!inside) {
                ASSERT_EQ(v, 0) << "border " << x << "," << y;
                continue;
            }
            // Comes before the exact comparison so that a sampling slip is reported as such.
            ASSERT_NE(v, 63) << "an odd source row or column reached " << x << "," << y;
            // Row within the half: screen rows 42 and 106 both give r = 1, which with c = 2
            // expects 3 above and 5 below.
            int r = y < 105 ? y - 41 : y - 105;
            int c = x - 36;
            if (r == 0 && c == 0) {
                continue;
            }
            int expected = y < 105 ? (r + c) % 63 : (r * 3 + c) % 63;
            ASSERT_EQ(v, expected) << x << "," << y;
        }
    }
}

TEST(Display, DividesByFourRoundingDown)
{
    struct Case {
        std::uint8_t source;
        std::uint8_t level;
    };
    for (Case c : {Case{255, 63}, Case{0, 0}, Case{3, 0}, Case{4, 1}, Case{252, 63}, Case{251, 62}}) {
        Vga vga;
        frame::Frame frame;
        std::fill(frame.imagehi.begin(), frame.imagehi.end(), c.source);
        std::fill(frame.imagelow.begin(), frame.imagelow.end(), c.source);
        preview::display(vga.framebuffer(), frame.low(), frame.hi());
        // Row 100 lies in the upper half, whose last row is 104.
        EXPECT_EQ(vga.pixels()[100 * 320 + 100], c.level) << int{c.source};
    }
}

// key_waiting() says no for the first `polls` calls: B then shows that many frames and one more.
class SlowKeyboard final : public machine::Keyboard {
public:
    SlowKeyboard(machine::ScriptedKeyboard& keys, int polls) : keys_(keys), polls_(polls) {}
    int read_key() override { return keys_.read_key(); }
    // The count drops with each call, so with 4 polls the fifth call is the first to ask the real
    // keyboard. read_key is not held back.
    bool key_waiting() override { return polls_-- > 0 ? false : keys_.key_waiting(); }

private:
    machine::ScriptedKeyboard& keys_;
    int polls_;
};

// ScriptEnded is an expected way out of the main loop, so run swallows it and the rig can be
// examined afterwards. Any other exception still fails the test.
struct PreviewRig : CardRig {
    void run()
    {
        app::start_up(program);
        try {
            app::main_loop(program);
        } catch (const machine::ScriptEnded&) {
        }
    }
};

TEST(SingleFrame, ShowsANewFrameUntilAKeyThenTheMainScreen)
{
    PreviewRig rig;
    rig.keyboard.type("mx");
    rig.run();
    EXPECT_EQ(rig.vga.mode(), machine::VideoMode::text3);
    expect_main_screen(rig, {21, 22});
    EXPECT_EQ(message_line(rig), "Visualisation terminée.");
    EXPECT_EQ(rig.sim.frames_frozen(), 1);
    EXPECT_EQ(rig.frame.imagehi[5], numbered_picture().pixels[5]);
}

// An extended key is read as 0 and then its scan code, which for the right arrow is 77, the letter
// M. The wait takes the 0, the main loop takes the 77 as a command, and x ends the second wait.
TEST(SingleFrame, RightArrowAtTheWaitRunsMAgainThroughItsSecondCode)
{
    PreviewRig rig;
    rig.keyboard.press('m');
    rig.keyboard.press_extended(machine::key::scan::right);
    rig.keyboard.press('x');
    rig.run();
    EXPECT_EQ(rig.sim.frames_frozen(), 2);
    EXPECT_EQ(message_line(rig), "Visualisation terminée.");
}

// The card and the program's flag are checked apart: after g and m the card is running while
// state.gel is true.
TEST(SingleFrame, LeavesTheCardInNormalModeAfterG)
{
    PreviewRig rig;
    rig.keyboard.type("gmx");
    rig.run();
    EXPECT_FALSE(rig.sim.frozen());
    EXPECT_TRUE(rig.state.gel);
}

// No key follows the m, so a command that waited for one would not get back to the main screen.
TEST(SingleFrame, NoCardEndsAtOnceWithTheCardsMessage)
{
    TestRig rig;
    rig.clock = machine::ManualClock(std::chrono::microseconds(20));
    rig.keyboard.type("m");
    app::start_up(rig.program);
    try {
        app::main_loop(rig.program);
    } catch (const machine::ScriptEnded&) {
    }
    EXPECT_EQ(rig.vga.mode(), machine::VideoMode::text3);
    expect_main_screen(rig, {21, 22});
    EXPECT_EQ(message_line(rig), "Pas de réponse de la carte au port 769 : vérifier l'adresse de base.");
}

TEST(Continuous, ShowsFramesUntilAKeyIsWaitingAndLeavesTheKey)
{
    PreviewRig rig;
    // The console polls through this wrapper while the script stays in rig.keyboard. Four refusals
    // let four frames pass, and the x is seen after the fifth.
    SlowKeyboard slow(rig.keyboard, 4);
    console::Console con(rig.vga, slow, rig.display);
    rig.keyboard.type("x");
    long shown = preview::continuous_command({con, rig.state, rig.frame, rig.vga, rig.link()});
    EXPECT_EQ(shown, 5);
    EXPECT_EQ(rig.state.nb_bcle, 5);
    EXPECT_EQ(rig.keyboard.remaining(), 1u) << "the key is only tested for";
    EXPECT_EQ(message_line(rig), "Visualisation de 5 images terminée.");
    EXPECT_EQ(rig.vga.mode(), machine::VideoMode::text3);
}

// The first b shows one frame, finds the second b waiting and leaves it for the main loop, which
// starts the command anew. The same happens with x, so the message counts one image though two
// were frozen.
TEST(Continuous, BStopsBAndStartsANewOne)
{
    PreviewRig rig;
    rig.keyboard.type("bbx");
    rig.run();
    EXPECT_EQ(rig.sim.frames_frozen(), 2);
    EXPECT_EQ(message_line(rig), "Visualisation de 1 images terminée.");
    EXPECT_EQ(rig.keyboard.remaining(), 0u);
}

TEST(Continuous, DiscardsPendingLineInput)
{
    PreviewRig rig;
    rig.keyboard.type("Axyz\n");  // cancelled: xyz is left pending
    rig.keyboard.type("bx");
    // U reads a line into state.prefix and would get xyz here if b had left those letters in
    // place.
    rig.keyboard.type("U");
    rig.keyboard.type("abc\n");
    rig.run();
    EXPECT_EQ(rig.state.prefix, "abc") << "B dropped the pending letters";
}

TEST(PicturePlacement, FillsTheTerminalAt4To3Centred)
{
    struct Case {
        int columns, rows;
        host::terminal::Placement at;
    };
    // The sizes fit 8 columns to 3 rows, which is 4:3 in cells twice as high as wide. In 80 x 25
    // the height limits: 25 * 8 / 3 gives 66 columns, 66 * 3 / 8 gives 24 rows, and the column is
    // (80 - 66) / 2 + 1 = 8. In 80 x 40 the width limits, giving 30 rows from row 6. A single cell
    // still gets a 1 x 1 picture.
    for (Case c : {Case{80, 25, {8, 1, 66, 24}}, Case{80, 40, {1, 6, 80, 30}}, Case{200, 60, {21, 1, 160, 60}},
                   Case{1, 1, {1, 1, 1, 1}}}) {
        auto at = host::terminal::place_picture(c.columns, c.rows);
        EXPECT_EQ(at.column, c.at.column) << c.columns << "x" << c.rows;
        EXPECT_EQ(at.row, c.at.row) << c.columns << "x" << c.rows;
        EXPECT_EQ(at.columns, c.at.columns) << c.columns << "x" << c.rows;
        EXPECT_EQ(at.rows, c.at.rows) << c.columns << "x" << c.rows;
    }
}

}  // namespace
