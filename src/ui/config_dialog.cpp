/*
 * Lets the operator edit the card's base address and the save directory in a key loop, where the
 * prompts write straight into the shared RunState. Keeping the changes therefore takes no further
 * work, while leaving without them restores copies taken on entry. Both edit prompts end by
 * redrawing the screen, which clears it, so a notice meant to stay must be printed after the
 * redraw.
 */
#include "ui/config_dialog.hpp"

#include "ui/main_screen.hpp"
#include "ui/screen_layout.hpp"

namespace ui {
namespace {

// The highest base whose status and command ports still exist: above it they would wrap
// round to ports 0 and 1, the PC's own DMA controller, which a typing slip must not reach.
constexpr std::uint16_t kMaxBase = 0xFFFF - 2;

void ask_base_address(console::Console& con, settings::RunState& state)
{
    blank_input_line(con);
    message(con, kMessageLine, "Entrer l'adresse de base de la carte en DECIMAL ! défaut=0x300=768");
    con.print_blanks(15);
    message(con, {2, 22}, "-> 0x304=772, 0x308=776, 0x30C=780, 0x310=784, 0x314=788, 0x318=792, 0x31C=796");
    con.print_blanks(3);
    // Printing the hints and their blanks moved the cursor, so it goes back to the input line
    // before the number is typed.
    con.gotoxy(kInputLine.x, kInputLine.y);
    std::int64_t typed = 0;
    bool refused = false;
    // The address is a 16-bit setting: the number keeps its low 16 bits, whatever was typed.
    if (con.scan_int(5, typed) == console::kConverted) {
        // Reduced before the range check: 66304 becomes 66304 - 65536 = 768 and is accepted, while
        // 65534 is refused because its command port would be 65536. On refusal the three ports
        // keep their values.
        const auto base = static_cast<std::uint16_t>(console::low16(typed));
        refused = base > kMaxBase;
        if (!refused) {
            settings::set_data_port(state, base);
        }
    }
    blank_input_line(con);
    // The scan takes at most five characters; anything typed beyond them must not answer the next
    // prompt.
    con.discard_pending_input();
    menu_config(con, state);
    if (refused) {
        message(con, kMessageLine, "Adresse refusée : les ports de la carte dépasseraient 0xFFFF.");
    }
}

void ask_directory(console::Console& con, settings::RunState& state)
{
    blank_input_line(con);
    message(con, kMessageLine, "Entrer le chemin d'accés dans lequel les images seront sauvegardées (20 car max)");
    con.print_blanks(1);
    con.gotoxy(kInputLine.x, kInputLine.y);
    state.the_path.clear();
    std::string word;
    if (con.scan_word(static_cast<int>(settings::kPathLength), word) == console::kConverted) {
        state.the_path = word;
    }
    blank_input_line(con);
    con.discard_pending_input();
    menu_config(con, state);
}

// Asks the question; true when the answer is anything but a lower-case "n".
bool confirmed(console::Console& con, settings::RunState& state, std::string_view question, int blanks)
{
    blank_input_line(con);
    message(con, kMessageLine, question);
    con.print_blanks(blanks);
    state.confirm = read_key_at_input_line(con);
    // Only a refusal redraws the configuration screen, since the dialog goes on. After any other
    // key the caller leaves the dialog and the next screen replaces this one.
    if (state.confirm == 'n') {
        con.discard_pending_input();
        menu_config(con, state);
        return false;
    }
    return true;
}

}  // namespace

void menu_config(console::Console& con, const settings::RunState& state)
{
    screen_title(con);
    message(con, {5, 5}, "↔Configuration du logiciel :");
    message(con, {8, 6}, "-(A)dresse de base de la carte ISA en DECIMAL !");
    message(con, {8, 7}, "-(C)hemin d'accés au répertoire de sauvegarde des images.");
    message(con, {12, 8}, " (défaut: C:/capture/).");
    message(con, {5, 10}, "↔(R)etour au menu principal sans sauvegarde.");
    message(con, {5, 12}, "↔(S)auvegarde et retour au menu principal .");
    screen_footer(con, state);
}

void config(console::Console& con, settings::RunState& state)
{
    // Copied before the first edit, because the prompts change state at once and these are the
    // only record of the earlier values.
    const std::string the_old_path = state.the_path;
    const std::uint16_t old_data_port = state.data_port;
    menu_config(con, state);
    for (;;) {
        switch (con.getch()) {
        case 'A':
        case 'a':
            ask_base_address(con, state);
            break;
        case 'C':
        case 'c':
            ask_directory(con, state);
            break;
        case 'R':
        case 'r':
            if (confirmed(con, state, "Revenir au menu principal sans sauvegarder les changements ? [y/n]", 15)) {
                state.the_path = the_old_path;
                // Goes through set_data_port so that the status and command ports return with the
                // base.
                settings::set_data_port(state, old_data_port);
                return;
            }
            break;
        case 'S':
        case 's':
            if (confirmed(con, state, "Sauvegarder les changements et revenir au menu principal  ? [y/n]", 17)) {
                // Nothing to store here: state already holds the edits.
                return;
            }
            break;
        default:
            break;
        }
    }
}

void config_command(console::Console& con, settings::RunState& state)
{
    config(con, state);
    menu(con, state);
    message(con, kMessageLine, "Menu principal.");
    con.print_blanks(2, 6);
    con.print_blanks(5, 4);
    con.print_blanks(14, 1);
    con.print_blanks(2);
}

}  // namespace ui
