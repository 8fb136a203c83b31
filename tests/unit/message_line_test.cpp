// The program's own messages fitted to the message line.
#include <gtest/gtest.h>

#include "machine/vga/cp437.hpp"
#include "ui/message_line.hpp"

namespace {

TEST(FitMessage, ShortensTheNamedArgumentInTheMiddleThenTheEnd)
{
    const std::string n30 = "C:/un/chemin/de/vingt/abc001.pcx";  // 32 cells
    struct Case {
        std::string format;
        std::string name;
        std::string shown;
        int shorten;
    };
    for (const Case& c : {
             Case{"Erreur de %s : %s", "C:/capture/abc001.pcx", "Erreur de C:/capture/abc001.pcx : raison", 0},
             Case{"100 %% de %s : %s", "x", "100 % de x : raison", 0},
             // 69 cells exactly: nothing is cut.
             Case{"%s : %s", std::string(60, 'n'), std::string(60, 'n') + " : raison", 0},
             // One cell too many: the name loses four in its middle, three dots come in.
             Case{"%s : %s", std::string(30, 'a') + std::string(31, 'b'),
                  std::string(28, 'a') + "..." + std::string(29, 'b') + " : raison", 0},
             Case{"Erreur d'écriture de %s : %s ; 999 images enregistrées.", n30,
                  "Erreur d'écriture de C:/u...1.pcx : raison ; 999 images enregistrées.", 0},
             // Nothing to shorten, or not enough: the end goes too.
             Case{"%s : %s", std::string(70, 'n'), std::string(66, 'n') + "...", -1},
             Case{"Erreur d'écriture de %s : %s ; 999 images enregistrées, et encore du texte.", "C:/a.pcx",
                  "Erreur d'écriture de C:...cx : raison ; 999 images enregistrées, e...", 0},
         }) {
        std::string cells =
            ui::fit_message(c.format, {std::string_view(c.name), std::string_view("raison")}, c.shorten);
        EXPECT_EQ(machine::cp437::to_utf8(cells), c.shown) << c.format << " / " << c.name;
        EXPECT_LE(cells.size(), static_cast<std::size_t>(ui::kMessageWidth));
    }
}

}  // namespace
