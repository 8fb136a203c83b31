// The web page's words under catalogues of the test's own: translated where the catalogue
// says, and never able to end the script they stand in.
#include <gtest/gtest.h>

#include "host/web/page.hpp"
#include "test_catalogue.hpp"

namespace {

TEST(WebPage, WordsComeFromTheCatalogueAndStayInsideTheScript)
{
    {
        const std::string french = host::web::page_in_language();
        EXPECT_NE(french.find(R"("live":"en direct")"), std::string::npos);
        EXPECT_NE(french.find(R"("lang":"fr")"), std::string::npos);
        EXPECT_EQ(french.find("@WORDS@"), std::string::npos);
    }
    TestCatalogue catalogue(Translations{{"en direct", "live</script><script>alert(1)</script>"},
                                         {"fr", "en"},
                                         {"%d,%d images/s", "%d.%d %n frames/s"}});
    const std::string page = host::web::page_in_language();
    EXPECT_NE(page.find(R"("live":"live\u003c/script>\u003cscript>alert(1)\u003c/script>")"), std::string::npos);
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_NE(page.find(R"("lang":"en")"), std::string::npos);
    EXPECT_NE(page.find(R"("rate":"%d,%d images/s")"), std::string::npos) << "a %n is refused for the source";
    EXPECT_EQ(page.find("</script>"), page.rfind("</script>")) << "the page's own script ends once";
}

}  // namespace
