// The configuration dialog through a scripted keyboard: edits, undo, keep, and what
// happens to the ports.
#include <gtest/gtest.h>

#include "app/main_loop.hpp"
#include "expected_screens.hpp"
#include "ui/config_dialog.hpp"

namespace {

// data_port is an int because the screen shows the port as a signed 16-bit number: for port 40000
// the caller passes -25536.
std::array<std::string, 25> expected_config_screen(int data_port, const std::string& path)
{
    std::array<std::string, 25> rows = expected_screen_frame(data_port, path);
    rows[4] = at_column(5, "↔Configuration du logiciel :");
    rows[5] = at_column(8, "-(A)dresse de base de la carte ISA en DECIMAL !");
    rows[6] = at_column(8, "-(C)hemin d'accés au répertoire de sauvegarde des images.");
    rows[7] = at_column(12, " (défaut: C:/capture/).");
    rows[9] = at_column(5, "↔(R)etour au menu principal sans sauvegarde.");
    rows[11] = at_column(5, "↔(S)auvegarde et retour au menu principal .");
    return rows;
}

struct DialogCase {
    const char* name;
    std::vector<int> keys;    // after C
    std::uint16_t data_port;  // the port; the screen shows it as a signed 16-bit number
    std::string path;
    // True when the script runs out inside the dialog, false when it has returned to the main
    // menu. It selects the screen that the test compares.
    bool still_open;
};

// GoogleTest finds this function through the namespace of DialogCase, so it has to stay beside the
// type. Without it a failure would print the raw bytes of the struct.
void PrintTo(const DialogCase& c, std::ostream* os)
{
    *os << c.name;
}

// Turns text into key codes, with a newline as 13, the code of Enter. more adds codes that are
// awkward in a string, such as the 0 that opens an extended key. Reading through unsigned char
// keeps bytes above 127 from becoming negative codes.
std::vector<int> keys(std::string_view typed, std::initializer_list<int> more = {})
{
    std::vector<int> out;
    for (unsigned char ch : typed) {
        out.push_back(ch == '\n' ? 13 : ch);
    }
    out.insert(out.end(), more);
    return out;
}

class ConfigDialog : public testing::TestWithParam<DialogCase> {};

TEST_P(ConfigDialog, EndsWithTheseSettings)
{
    const DialogCase& c = GetParam();
    TestRig rig;
    app::start_up(rig.program);
    rig.keyboard.press('C');
    for (int k : c.keys) {
        rig.keyboard.press(k);
    }
    try {
        app::main_loop(rig.program);
    } catch (const machine::ScriptEnded&) {
        // every script ends inside a key wait: the dialog's, or the main loop's
    }
    EXPECT_EQ(rig.state.data_port, c.data_port);
    // The sum is an int, so it is cut back to 16 bits like the port itself. The highest base,
    // 65533, gives 65534 and 65535 and does not wrap.
    EXPECT_EQ(rig.state.ctrl_port, static_cast<std::uint16_t>(c.data_port + 1));
    EXPECT_EQ(rig.state.cmde_port, static_cast<std::uint16_t>(c.data_port + 2));
    EXPECT_EQ(rig.state.the_path, c.path);
    if (c.still_open) {
        expect_screen(rig, expected_config_screen(static_cast<std::int16_t>(c.data_port), c.path));
    } else {
        expect_main_screen(rig, {21});
        EXPECT_EQ(message_line(rig), "Menu principal.");
    }
}

// Addresses keep five characters, the minus sign included, then their low 16 bits: 123456 gives
// 12345, 99999 - 65536 = 34463, and -3276 gives 62260. At the question a small n declines; y, Y,
// N, x and Enter all accept. Undo returns to the values held when the dialog opened, not to the
// previous edit: after 772 and 776 it gives 768. Insert and Delete send 0 and then 82 or 83, the
// codes of R and S, so the dialog takes them for those letters.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigDialog,
    testing::Values(DialogCase{"address_then_undo", keys("A772\nRy"), 768, "C:/capture/", false},
                    DialogCase{"address_then_keep", keys("A772\nSx"), 772, "C:/capture/", false},
                    DialogCase{"directory_then_undo_declined", keys("CD:/img/\nRn"), 768, "D:/img/", true},
                    DialogCase{"directory_then_keep", keys("CD:/img/\nSy"), 768, "D:/img/", false},
                    DialogCase{"two_letters_change_nothing", keys("Aab\n"), 768, "C:/capture/", true},
                    DialogCase{"six_digits_take_five", keys("A123456\n"), 12345, "C:/capture/", true},
                    DialogCase{"port_above_32767", keys("A40000\nS\n"), 40000, "C:/capture/", false},
                    DialogCase{"highest_base", keys("A65533\nSy"), 65533, "C:/capture/", false},
                    DialogCase{"sign_bit", keys("A32768\n"), 32768, "C:/capture/", true},
                    DialogCase{"low_16_bits_of_65536", keys("A65536\n"), 0, "C:/capture/", true},
                    DialogCase{"low_16_bits_of_99999", keys("A99999\n"), 34463, "C:/capture/", true},
                    DialogCase{"negative", keys("A-5\n"), 65531, "C:/capture/", true},
                    DialogCase{"negative_four_digits", keys("A-3276\n"), 62260, "C:/capture/", true},
                    DialogCase{"upper_case_y_is_yes", keys("A772\nRY"), 768, "C:/capture/", false},
                    DialogCase{"enter_is_yes", keys("A772\nS\n"), 772, "C:/capture/", false},
                    DialogCase{"keep_declined", keys("A772\nSnA776\n"), 776, "C:/capture/", true},
                    DialogCase{"upper_case_n_is_yes", keys("A772\nRN"), 768, "C:/capture/", false},
                    DialogCase{"insert_is_r", keys("A772\n", {0, 82, 'y'}), 768, "C:/capture/", false},
                    DialogCase{"delete_is_s", keys("A772\n", {0, 83, 'y'}), 772, "C:/capture/", false},
                    DialogCase{"second_edit_wins_undo_restores_the_first", keys("A772\nA776\nCX:/\nRy"), 768,
                               "C:/capture/", false},
                    DialogCase{"other_keys_ignored", keys("xz9", {27, 0, 72}), 768, "C:/capture/", true},
                    DialogCase{"long_directory_keeps_20", keys("C/very/long/folder/name/x\nSy"), 768,
                               "/very/long/folder/na", false}),
    [](const testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

// A base whose status or command port would wrap round to ports 0 and 1 is refused, and
// the operator is told why; the address stays what it was.
TEST(ConfigDialogScreen, ABaseWhosePortsWouldWrapIsRefused)
{
    // The command port is the base plus 2: 65534 + 2 wraps to 0, and 65535 gives 0 and 1. -1 and
    // -2 are the same two bases in 16 bits.
    for (const char* typed : {"65534", "65535", "-1", "-2"}) {
        SCOPED_TRACE(typed);
        TestRig rig;
        // Setting 772 first shows that a refusal keeps the current address, and does not fall back
        // to the default 768.
        rig.keyboard.type("A772\nA");
        rig.keyboard.type(typed);
        rig.keyboard.type("\n");
        try {
            ui::config(rig.con, rig.state);
        } catch (const machine::ScriptEnded&) {
        }
        EXPECT_EQ(rig.state.data_port, 772);
        EXPECT_EQ(rig.state.cmde_port, 774);
        EXPECT_EQ(rig.text(2), at_column(10, "Adresse de base 772 (DEC)"));
        EXPECT_EQ(message_line(rig), "Adresse refusée : les ports de la carte dépasseraient 0xFFFF.");
    }
}

TEST(ConfigDialogScreen, AddressPromptShowsTheChoicesAndTheNewValueAtOnce)
{
    TestRig rig;
    rig.keyboard.type("a");
    try {
        ui::config(rig.con, rig.state);
    } catch (const machine::ScriptEnded&) {
    }
    EXPECT_EQ(message_line(rig), "Entrer l'adresse de base de la carte en DECIMAL ! défaut=0x300=768");
    EXPECT_EQ(rig.text(22), " -> 0x304=772, 0x308=776, 0x30C=780, 0x310=784, 0x314=788, 0x318=792, 0x31C=796");
    EXPECT_EQ(rig.cursor(), std::make_pair(16, 24));

    // A second rig is needed because the first script ended inside the prompt. This one finishes
    // the entry and then runs out at the dialog's next key wait, before any R or S.
    TestRig typed;
    typed.keyboard.type("a772\n");
    try {
        ui::config(typed.con, typed.state);
    } catch (const machine::ScriptEnded&) {
    }
    EXPECT_EQ(typed.text(2), at_column(10, "Adresse de base 772 (DEC)")) << "live, before R or S";
    EXPECT_EQ(typed.text(22), "") << "the screen was redrawn";
}

// Ctrl-D ends the entry with an empty string, which replaces the old directory instead of leaving
// it in place. S and Enter then close the dialog, so config returns normally and no ScriptEnded
// has to be caught.
TEST(ConfigDialogScreen, EndOfInputAtTheDirectoryLeavesItEmpty)
{
    TestRig rig;
    rig.keyboard.type("C");
    rig.keyboard.press(machine::key::ctrl_d);
    rig.keyboard.type("S\n");
    ui::config(rig.con, rig.state);
    EXPECT_EQ(rig.state.the_path, "");
}

TEST(ConfigDialogScreen, AnExtendedKeyAtTheQuestionIsYesAndItsSecondCodeIsACommand)
{
    TestRig rig;
    app::start_up(rig.program);
    // C opens the dialog, A772 changes the port and R asks for confirmation. The 0 of F7 answers
    // yes, which restores 768 and closes the dialog; the 65 is still waiting, and the main loop
    // reads it as the command A, whose first prompt is the message checked below.
    rig.keyboard.type("CA772\nR");
    rig.keyboard.press_extended(machine::key::scan::f1 + 6);  // F7: 0 is yes, then 65 is 'A'
    try {
        app::main_loop(rig.program);
    } catch (const machine::ScriptEnded&) {
    }
    EXPECT_EQ(rig.state.data_port, 768);
    EXPECT_EQ(message_line(rig), "Entrer le nombre d'images a enregistrer (défault=10 - max=999) :");
}

TEST(ConfigDialogScreen, ClosingMessageHasItsPadding)
{
    TestRig rig;
    // Row 22 starts full of x, so finding it blank at the end shows that it really was cleared.
    rig.con.gotoxy(1, 22);
    rig.con.print(std::string(80, 'x'));
    rig.keyboard.type("S\n");
    // config_command is called here, rather than config as in the tests above, because the closing
    // message is what is being checked.
    ui::config_command(rig.con, rig.state);
    // 11 + 15 + 2 = 28, tabs to 32..72 (6), 5 spaces to 77, 4 tabs: 80 wraps, 8, 16, 24;
    // 14 spaces to 38 of row 22, a tab to 40, 2 spaces: the cursor at column 43.
    EXPECT_EQ(rig.cursor(), std::make_pair(43, 22));
    EXPECT_EQ(rig.text(22), "");
}

}  // namespace
