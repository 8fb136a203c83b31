// The text lookup against catalogues of the test's own: a translation of the source's
// shape is taken, any other is refused for the source text.
#include <gtest/gtest.h>

#include "test_catalogue.hpp"
#include "text/format.hpp"
#include "text/translate.hpp"

namespace {

// One catalogue entry and its fate: source is both the key written and the text asked for, and
// when taken is false that same source must come back.
struct LookupCase {
    const char* what;
    std::string source;
    std::string translation;
    bool taken;
};

TEST(TextLookup, TakesOnlyTranslationsOfTheSourcesShape)
{
    // The refused rows differ from a good translation in one respect each. "\xc2\x9b" is
    // well-formed UTF-8 for U+009B, so it is refused as a control character and not as bad
    // encoding; its literal is split because a hex escape would swallow the "2" after it.
    // "\xe0\x80\xaf" spells "/" (0x2F) in three bytes where one is enough, and "\xc3" opens a
    // two-byte character that never ends.
    const LookupCase cases[] = {
        {"a plain text", "Mode normal", "Normal mode", true},
        {"the same conversions", "Visualisation de %d images dans %s.", "Preview of %d pictures in %s.", true},
        {"a literal per cent", "100 %% de %s", "100 %% of %s", true},
        {"its line feed kept", "(pas de visu). \n", "(no preview). \n", true},
        {"%s for %d", "Visualisation de %d images.", "Preview of %s pictures.", false},
        {"a stray %n", "Mode normal", "Normal %n mode", false},
        {"one argument more", "port %d", "port %d of %d", false},
        {"one argument fewer", "%d images dans %s", "%d pictures", false},
        {"the arguments swapped", "%d images dans %s", "in %s: %d pictures", false},
        {"a width slipped in", "port %d", "port %5d", false},
        {"a per cent that ends it", "Mode normal", "Normal mode %", false},
        {"its line feed lost", "(pas de visu). \n", "(no preview).", false},
        {"a line feed more", "Mode normal", "Normal\nmode", false},
        {"an escape sequence", "Mode normal", "Normal \x1b[2Jmode", false},
        {"a C1 control (CSI)", "Mode normal",
         "Normal \xc2\x9b"
         "2Jmode",
         false},
        {"malformed UTF-8", "Mode normal", "Normal \xff mode", false},
        {"an overlong encoding", "Mode normal", "Normal \xe0\x80\xaf mode", false},
        {"UTF-8 cut short", "Mode normal", "Normal mod\xc3", false},
    };
    for (const LookupCase& c : cases) {
        // Made anew for each case and destroyed at the end of the turn, so the environment is put
        // back before the next catalogue saves it.
        TestCatalogue catalogue(Translations{{c.source, c.translation}});
        EXPECT_EQ(text::tr(c.source), c.taken ? c.translation : c.source) << c.what;
    }
}

TEST(TextLookup, ATextTheCatalogueLacksIsItsOwn)
{
    TestCatalogue catalogue(Translations{{"Mode normal", "Normal mode"}});
    EXPECT_EQ(text::tr("Visualisation terminée."), "Visualisation terminée.");
    // A source that is a view into a longer text is looked up as the view.
    const std::string longer = "Mode normal et plus";
    // "Mode normal" is 11 bytes and the byte after it is a space, not a NUL. A lookup that read on
    // to the terminator would seek "Mode normal et plus" and miss.
    EXPECT_EQ(text::tr(std::string_view(longer).substr(0, 11)), "Normal mode");
}

TEST(TextLookup, WithoutACatalogueInForceEverySourceIsItsOwn)
{
    {
        TestCatalogue catalogue(Translations{{"Mode normal", "Normal mode"}});
        // Shows that the catalogue did work, without which the check after the scope would prove
        // nothing.
        ASSERT_EQ(text::tr("Mode normal"), "Normal mode");
    }
    EXPECT_EQ(text::tr("Mode normal"), "Mode normal") << "the C locale reads no catalogue";
}

TEST(TextLookup, APluralTakesTheCataloguesFormForTheNumber)
{
    using namespace std::string_literals;
    const std::string one = "%s frame saved";
    const std::string many = "%s frames saved";
    {
        // The s suffix keeps the NUL inside the translation; a plain literal would end at the
        // first form. The rule written in the catalogue is n > 1, so 0 and 1 take the first form
        // and 2 takes the second.
        TestCatalogue catalogue(Translations{{one + '\0' + many, "%s image enregistrée\0%s images enregistrées"s}});
        EXPECT_EQ(text::tr_plural(one, many, 0), "%s image enregistrée");
        EXPECT_EQ(text::tr_plural(one, many, 1), "%s image enregistrée");
        EXPECT_EQ(text::tr_plural(one, many, 2), "%s images enregistrées");
    }
    {
        // Only the second form is bad, with %n in place of %s. The number 1 still gets its
        // translation, and 2 falls back to the source's plural.
        TestCatalogue catalogue(Translations{{one + '\0' + many, "%s image\0%n images"s}});
        EXPECT_EQ(text::tr_plural(one, many, 1), "%s image");
        EXPECT_EQ(text::tr_plural(one, many, 2), many) << "a form of another shape";
    }
    EXPECT_EQ(text::tr_plural(one, many, 1), one) << "no catalogue";
    // Without a catalogue only 1 is singular, so 0 takes the plural here although it took the
    // singular form under the French rule above.
    EXPECT_EQ(text::tr_plural(one, many, 0), many);
}

TEST(TextLookup, AParagraphMayWrapAnewWithinItsWidth)
{
    const std::string source = "the simulated card's live picture:\na chart or a file";
    struct Case {
        const char* what;
        std::string translation;
        bool taken;
    };
    // The source's longest line is 34 characters, the width passed below. The first translation
    // has three lines of 27, 18 and 13 characters against the source's two; the second is a single
    // line of 59. The last two would fit and are refused for what they contain.
    const Case cases[] = {
        {"more lines, each short enough", "l'image vivante de la carte\nsimulée : une mire\nou un fichier", true},
        {"one line too long", "l'image vivante de la carte simulée, une mire ou un fichier", false},
        {"a tab", "l'image vivante\tde la carte", false},
        {"a conversion more", "l'image %s", false},
    };
    for (const Case& c : cases) {
        TestCatalogue catalogue(Translations{{source, c.translation}});
        EXPECT_EQ(text::tr_paragraph(source, 34), c.taken ? c.translation : source) << c.what;
    }
}

TEST(TextFormat, FillsConversionsAndLeavesTheRestAsWritten)
{
    EXPECT_EQ(text::format("%d images dans %s", {12, std::string_view("C:/x/")}), "12 images dans C:/x/");
    // The only argument goes to %d; %s and %x stay as written, while %% still becomes a single per
    // cent.
    EXPECT_EQ(text::format("100 %% ; %d %s %x", {-5}), "100 % ; -5 %s %x") << "no argument left for %s";
    EXPECT_EQ(text::format("%s", {std::string_view("%d")}), "%d") << "an argument is never a format";
    // One letter for each conversion in order: d, s, nothing for %%, then n, and a per cent that
    // ends the text counts as "%".
    EXPECT_EQ(text::conversions("%d de %s, 100 %% %n%"), "dsn%");
}

}  // namespace
