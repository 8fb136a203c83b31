/*
 * Draws the main menu and the notices and prompt that go with it on the shared screen layout.
 * Drawing the menu clears the screen, so the cancellation notice is printed after it.
 */
#include "ui/main_screen.hpp"

#include "ui/screen_layout.hpp"

namespace ui {

void menu(console::Console& con, const settings::RunState& state)
{
    screen_title(con);
    message(con, {5, 5}, "↔Visualisation 64 niveaux de gris (mode 13):");
    message(con, {10, 6}, "-(G)el simple sur le moniteur de controle.");
    message(con, {10, 7}, "-(M)onocoup (1 seule image).");
    message(con, {10, 8}, "-(B)oucle (infinité d'images).");
    message(con, {5, 10}, "↔(A)cquisition et sauvegarde sur disque de n images (pas de visu). \n");
    message(con, {5, 12}, "↔Sauvegarde au format PCX:");
    message(con, {10, 13}, "-(U)ne image - unique ou premiere de la serie.");
    message(con, {5, 15}, "↔(C)onfiguration du logiciel.");
    message(con, {5, 17}, "↔(Q)uitte le logiciel.");
    screen_footer(con, state);
}

void nom_fichier(console::Console& con, settings::RunState& state)
{
    con.gotoxy(kInputLine.x, kInputLine.y);
    con.print_blanks(58);
    message(con, kMessageLine, "Entrer les 3 premieres lettres du nom de l'image (ex: IMG):");
    con.print_blanks(13);
    // The question was printed on another row, so the cursor must return here for the typing to
    // show after the command prompt.
    con.gotoxy(kInputLine.x, kInputLine.y);
    // On end of input nothing is read and the prefix keeps its value.
    std::string word;
    // Takes at most three characters: "image" gives "ima", and the remaining "ge" is not discarded
    // here.
    if (con.scan_word(static_cast<int>(settings::kPrefixLength), word) == console::kConverted) {
        state.prefix = word;
    }
}

void annulee(console::Console& con, const settings::RunState& state)
{
    menu(con, state);
    con.gotoxy(16, 22);
    con.print_blanks(79);
    message(con, kMessageLine, " Opération annulée part l'utilisateur...");
    con.print_blanks(39);
}

}  // namespace ui
