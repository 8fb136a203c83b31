// Start-up, the command table and Q, through a scripted keyboard.
#include <gtest/gtest.h>

#include "app/main_loop.hpp"
#include "expected_screens.hpp"
#include "machine/bus/recording_tap.hpp"

namespace {

// Runs start-up and the loop until the operator quits or the keys run out.
void run(TestRig& rig)
{
    // Start-up stays outside the try block, so a script that ends during start-up fails the test.
    // Running out of keys in the loop is the normal way to stop a test that does not quit.
    app::start_up(rig.program);
    try {
        app::main_loop(rig.program);
    } catch (const machine::ScriptEnded&) {
    }
}

TEST(StartUp, PutsTheCardInNormalModeAndShowsTheMainScreen)
{
    TestRig rig;
    machine::RecordingTap tap;
    rig.bus.set_tap(&tap);
    run(rig);
    // The tap was set before start-up, so this one write is the entire port traffic of start-up
    // and an idle loop.
    ASSERT_EQ(tap.log.size(), 1u);
    EXPECT_EQ(tap.log[0], (machine::PortAccess{machine::PortAccess::Kind::out, 770, 0x40}));
    expect_main_screen(rig);
}

// Any answer but a small n quits, including Enter, Escape and the 0 that begins an extended key.
// Each case needs a fresh rig because quitting changes the state it checks.
TEST(QuitCommand, OnlyLowerCaseNKeepsTheProgramRunning)
{
    struct Case {
        std::vector<int> answer;
        bool running;
    };
    for (const Case& c : {Case{{'n'}, true}, Case{{'N'}, false}, Case{{'y'}, false}, Case{{13}, false},
                          Case{{27}, false}, Case{{0, 72}, false}}) {
        TestRig rig;
        rig.keyboard.press('q');
        for (int code : c.answer) {
            rig.keyboard.press(code);
        }
        run(rig);
        EXPECT_EQ(rig.state.running, c.running) << "answer " << c.answer[0];
    }
}

TEST(QuitCommand, AsksOnAClearedScreen)
{
    TestRig rig;
    rig.keyboard.press('Q');
    run(rig);  // the keys run out at the question
    // Rows count from 1 in the rig's text helper, while the VGA text cells further down count from
    // 0.
    for (int y = 1; y <= 25; ++y) {
        if (y != 10) {
            EXPECT_EQ(rig.text(y), "") << "row " << y;
        }
    }
    EXPECT_EQ(rig.text(10), at_column(12, "Désirez vous quitter le logiciel d'acquisition [y/n] ?"));
    EXPECT_EQ(rig.cursor(), std::make_pair(16, 24));
}

TEST(QuitCommand, NoRedrawsTheWholeMainScreenWithAnEmptyMessageLine)
{
    TestRig rig;
    rig.keyboard.type("qn");
    rig.keyboard.type("xy\n");  // left in line input by nothing: Q discards whatever was pending
    run(rig);
    expect_main_screen(rig);
}

TEST(MainLoop, KeysOutsideTheTableChangeNothing)
{
    TestRig rig;
    // Start-up is called directly here, not through run, so that the screen can be saved before
    // the first key is handled.
    app::start_up(rig.program);
    auto before = rig.vga.text();
    // The pairs 0, 72 and 0, 79 are extended keys whose second codes are the letters H and O,
    // which are not commands either.
    for (int code : {int{'1'}, int{'9'}, 27, int{' '}, 13, int{'z'}, 0, 72, 0, 79}) {
        rig.keyboard.press(code);
    }
    try {
        app::main_loop(rig.program);
    } catch (const machine::ScriptEnded&) {
    }
    for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 80; ++x) {
            ASSERT_EQ(rig.vga.text().at(x, y), before.at(x, y)) << x << "," << y;
        }
    }
    // Still running means the loop ended because the keys ran out and not through a quit.
    EXPECT_TRUE(rig.state.running);
}

TEST(MainLoop, ExtendedKeysActThroughTheirSecondCode)
{
    TestRig rig;
    rig.keyboard.press_extended(machine::key::scan::page_down);  // 81 is 'Q'
    // This answers the quit question that the key's second code has opened; without that question
    // the program would still be running at the end.
    rig.keyboard.press('y');
    run(rig);
    EXPECT_FALSE(rig.state.running);
}

}  // namespace
