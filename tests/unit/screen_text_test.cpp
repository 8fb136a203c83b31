// The screens' texts under catalogues of the test's own: a translation takes the French
// text's place when it fits there, and a hostile one leaves the French screen whole.
#include <gtest/gtest.h>

#include "expected_screens.hpp"
#include "machine/vga/cp437.hpp"
#include "test_catalogue.hpp"
#include "ui/main_screen.hpp"
#include "ui/message_line.hpp"
#include "ui/screen_layout.hpp"
#include "ui/screen_text.hpp"

namespace {

// One row of the table below: source is the French text used as the key, translation what the
// catalogue offers for it, and shown what must appear, padding included. what labels a failing
// row.
struct PlacedCase {
    const char* what;
    ui::Position at;
    std::string source;
    std::string translation;
    std::string shown;
};

TEST(ScreenText, ATranslationTakesTheFrenchPlaceOnlyWhereItFits)
{
    // Exactly 80 characters, so from column 12 this text fills the 69 cells left on the row and
    // runs on for 11 more. That gives its translation 80 cells, where "Mode normal" allows only
    // 69.
    const std::string eighty = "Entrer le chemin d'accés dans lequel les images seront sauvegardées (20 car max)";
    // The rows come in pairs around each limit. The command prompt starts in column 1 and input in
    // column 16: 14 cells leave column 15 blank and are accepted, while 15 cells would touch the
    // input and bring back the French.
    const PlacedCase cases[] = {
        {"shorter: blanks up to the French end", ui::kMessageLine, "Mode normal", "Normal", "Normal     "},
        {"longer, within the row", ui::kMessageLine, "Mode normal", "The normal, live mode", "The normal, live mode"},
        {"past the row's end", ui::kMessageLine, "Mode normal", std::string(70, 'n'), "Mode normal"},
        {"to the row's end", {5, 5}, "Mode normal", std::string(76, 'n'), std::string(76, 'n')},
        {"as far as the French runs on", ui::kMessageLine, eighty, std::string(80, 'e'), std::string(80, 'e')},
        {"further than the French runs on", ui::kMessageLine, eighty, std::string(81, 'e'), eighty},
        {"the status label up to a blank before the message line", ui::kStatusLabel,
         "status :", "état :  :", "état :  :"},
        {"the status label onto the message line", ui::kStatusLabel, "status :", "state of it", "status :"},
        {"the command prompt up to a blank before the input line", ui::kCommandPrompt,
         "► Commande :", "► Your orders:", "► Your orders:"},
        {"the command prompt onto the input line", ui::kCommandPrompt,
         "► Commande :", "► Your command:", "► Commande :"},
        {"a character code page 437 lacks", ui::kMessageLine, "Mode normal", "Normal mode ✓", "Mode normal"},
        {"the line feed stays last",
         {5, 10},
         "↔(A)cquisition (pas de visu). \n",
         "↔(A)cquire. \n",
         "↔(A)cquire.                   \n"},
    };
    for (const PlacedCase& c : cases) {
        // A new catalogue for each row, gone at the end of the pass, so no translation carries
        // over to the next case.
        TestCatalogue catalogue(Translations{{c.source, c.translation}});
        // The comparison is made in code page 437, where a character is one byte and one cell; in
        // UTF-8 the accents and arrows would upset the lengths.
        EXPECT_EQ(ui::placed_cells(c.source, ui::field_at(c.at), {}), machine::cp437::from_utf8(c.shown)) << c.what;
    }
}

TEST(ScreenText, ArgumentsCountInTheField)
{
    const std::string question = "Enregistrement de %d images dans %s [y/n]?";
    TestCatalogue catalogue(
        Translations{{question, "Will you have the program save %d pictures into the directory %s [y/n]?"}});
    // 72 cells with a short directory: more than the message line holds, so the French.
    EXPECT_EQ(machine::cp437::to_utf8(ui::placed_cells(question, 69, {10, std::string_view("C:/")})),
              "Enregistrement de 10 images dans C:/ [y/n]?");
    EXPECT_EQ(machine::cp437::to_utf8(ui::placed_cells(question, 80, {10, std::string_view("C:/")})),
              "Will you have the program save 10 pictures into the directory C:/ [y/n]?");
}

TEST(ScreenText, MessageLineTranslationsGiveWayToTheFrenchRatherThanLoseTheirEnd)
{
    const std::string failure = "Erreur d'écriture de %s : %s";
    const std::string name = "C:/un/chemin/de/vingt/abc001.pcx";
    {
        TestCatalogue catalogue(Translations{{failure, "Cannot write %s: %s"}});
        // The translated message takes 52 cells with the whole 32-character name, so nothing has
        // to be shortened.
        EXPECT_EQ(machine::cp437::to_utf8(ui::fit_message(failure, {std::string_view(name), "refus"}, 0)),
                  "Cannot write C:/un/chemin/de/vingt/abc001.pcx: refus");
    }
    {
        // Whatever the name loses, the text alone is longer than the line.
        TestCatalogue catalogue(Translations{{failure, std::string(60, 'w') + " %s: %s"}});
        // The translation needs 68 cells before any of the name is counted. The French needs 61
        // with the complete name, so it is preferred to a translation that would lose text.
        EXPECT_EQ(machine::cp437::to_utf8(ui::fit_message(failure, {std::string_view(name), "refus"}, 0)),
                  "Erreur d'écriture de C:/un/chemin/de/vingt/abc001.pcx : refus");
    }
}

TEST(ScreenText, AHostileCatalogueLeavesTheFrenchScreenWhole)
{
    // Each entry breaks a rule in its own way: too wide for its place, a character outside code
    // page 437, an escape sequence, a tab, a line feed added or dropped, invalid UTF-8, or
    // conversions that do not match the French ones. A wrong %s for %d would otherwise misread its
    // argument.
    TestCatalogue catalogue(Translations{
        {std::string(ui::kTitleText), std::string(80, 't')},
        {"↔Visualisation 64 niveaux de gris (mode 13):", "↔Preview %n in 64 grey levels"},
        {"-(G)el simple sur le moniteur de controle.", "-(G)rab ✓"},
        {"-(M)onocoup (1 seule image).", "\x1b[2J-(M)ono"},
        {"-(B)oucle (infinité d'images).", "-(B)urst\n(endless)"},
        {"↔(A)cquisition et sauvegarde sur disque de n images (pas de visu). \n", "↔(A)cquire n pictures"},
        {"↔Sauvegarde au format PCX:", "↔Save in \xff PCX"},
        {"-(U)ne image - unique ou premiere de la serie.", "-(U)nique %s"},
        {"↔(Q)uitte le logiciel.", "↔(Q)uit\t"},
        {"status :", std::string(79, 's')},
        {"Adresse de base %d (DEC)", "Base address %s"},
        {"Repertoire en cours : %s", "Directory %s %s"},
        {"► Commande :", "► " + std::string(78, 'c')},
    });
    TestRig rig;
    ui::menu(rig.con, rig.state);
    // The whole screen is compared with the French one, so one accepted entry or one stray control
    // character is enough to fail.
    expect_main_screen(rig);
    EXPECT_EQ(rig.cursor(), std::make_pair(13, 24)) << "cursor just after the command prompt";
}

TEST(ScreenText, ATranslatedPromptLeavesTheCursorWhereTheFrenchDoes)
{
    // Each call draws on a fresh rig, so the second result owes nothing to the first message.
    auto cursor_after_annulee = [] {
        TestRig rig;
        ui::annulee(rig.con, rig.state);
        return std::make_pair(rig.cursor(), message_line(rig));
    };
    // This must run before the catalogue below is created, since the translation applies from then
    // on.
    const auto french = cursor_after_annulee();
    TestCatalogue catalogue(Translations{{" Opération annulée part l'utilisateur...", " Cancelled."}});
    const auto english = cursor_after_annulee();
    EXPECT_EQ(english.second, " Cancelled.");
    EXPECT_EQ(english.first, french.first);
    // From column 12 of row 21, a text padded to 79 cells fills 69 on that row and 10 on the next,
    // ending at column 11 of row 22. The shorter English text needs more blanks to finish in the
    // same place.
    EXPECT_EQ(french.first, std::make_pair(11, 22));
}

}  // namespace
