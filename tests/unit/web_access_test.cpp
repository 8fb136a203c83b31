// Who may reach the web server: --serve's address and whether it is loopback, the command
// line's rules for --serve and --serve-token, and the token file and its comparison.
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/options.hpp"
#include "host/web/access_token.hpp"
#include "host/web/listen_address.hpp"
#include "temp_dir.hpp"

namespace {

using host::web::AccessToken;
using host::web::parse_listen_address;

TEST(ListenAddress, TakesEveryFormAndKnowsLoopback)
{
    struct Case {
        const char* text;
        const char* shown;
        bool loopback;
    };
    for (const Case& c : {
             Case{"8080", "127.0.0.1:8080", true},
             Case{"localhost:1", "127.0.0.1:1", true},
             Case{"127.0.0.2:65535", "127.0.0.2:65535", true},
             Case{"[::1]:80", "[::1]:80", true},
             Case{"[::ffff:127.0.0.1]:80", "[::ffff:127.0.0.1]:80", true},
             Case{"0.0.0.0:8080", "0.0.0.0:8080", false},
             Case{"192.0.2.1:8080", "192.0.2.1:8080", false},
             Case{"[::]:8080", "[::]:8080", false},
             Case{"[::ffff:192.0.2.1]:80", "[::ffff:192.0.2.1]:80", false},
             Case{"128.0.0.1:80", "128.0.0.1:80", false},
         }) {
        auto where = parse_listen_address(c.text);
        // An ASSERT, since the next lines dereference the result; a refusal here ends the test and
        // leaves the later rows untried.
        ASSERT_TRUE(where) << c.text;
        EXPECT_EQ(where->shown, c.shown) << c.text;
        EXPECT_EQ(where->is_loopback(), c.loopback) << c.text;
    }
}

TEST(ListenAddress, RefusesWhatIsNoAddressAndPort)
{
    // 0 and 65536 are one step beyond each end of the ports. An IPv6 address needs its brackets,
    // because in ::1:80 the port could be read as part of the address, and an IPv4 address may not
    // have them. A host name other than localhost is refused.
    for (const char* bad : {"", "0", "65536", "-1", "80x", ":80", "192.0.2.1:", "[::1]", "::1:80", "[127.0.0.1]:80",
                            "camera.lab:80", "1.2.3:80", "[::1:80"}) {
        auto where = parse_listen_address(bad);
        ASSERT_FALSE(where) << bad;
        EXPECT_EQ(where.error().reason.find('\n'), std::string::npos) << bad;
    }
}

TEST(ServeOptions, TheTokenGoesWithServeAndBeyondLoopbackServeNeedsIt)
{
    using Action = app::ParsedCommandLine::Action;
    struct Case {
        std::vector<std::string> args;
        const char* error;  // part of it; nullptr: accepted
    };
    for (const Case& c : {
             Case{{"--serve=8080"}, nullptr},
             Case{{"--serve", "[::1]:8080", "--serve-token=t"}, nullptr},
             Case{{"--serve=192.0.2.1:8080", "--serve-token=t"}, nullptr},
             Case{{"--serve=192.0.2.1:8080"}, "every request must then carry a token"},
             Case{{"--serve=0.0.0.0:8080", "-o", "x.png"}, "every request must then carry a token"},
             Case{{"--serve-token=t"}, "--serve-token goes with --serve"},
             Case{{"--card=isa", "--serve=8080"}, "--serve needs the simulated card"},
             Case{{"--card=isa", "--serve=8080", "-o", "x.png"}, nullptr},
             Case{{"--serve=http"}, "--serve needs [ADDRESS:]PORT"},
             Case{{"--serve=8080", "--serve-token="}, "--serve-token needs the name of a file"},
         }) {
        auto parsed = app::parse_command_line(c.args);
        if (c.error == nullptr) {
            EXPECT_EQ(parsed.action, Action::run) << c.args[0] << ": " << parsed.error;
            // Action::run alone would also come from a parser that ignored --serve, so the stored
            // address is checked too.
            EXPECT_TRUE(parsed.options.serve) << c.args[0];
        } else {
            EXPECT_EQ(parsed.action, Action::error) << c.args[0];
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        }
    }
}

class TokenFile : public ::testing::Test {
protected:
    std::string write(const std::string& bytes, mode_t mode = 0600)
    {
        std::string path = (dir_.path() / ("token" + std::to_string(++files_))).string();
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before the mode changes and before a test reads the path.
        std::ofstream(path, std::ios::binary) << bytes;
        ::chmod(path.c_str(), mode);
        return path;
    }

    TempDir dir_;
    // Numbers the files, so that several written by one test keep separate paths.
    int files_ = 0;
};

TEST_F(TokenFile, IsTheFirstLineWithoutItsLineEnd)
{
    for (const char* text : {"abcdefghijklmnop", "abcdefghijklmnop\n", "abcdefghijklmnop\r\nsecond line\n"}) {
        auto token = AccessToken::read(write(text));
        ASSERT_TRUE(token) << token.error().reason;
        EXPECT_TRUE(token->matches("abcdefghijklmnop")) << text;
    }
}

TEST_F(TokenFile, RefusesAFileOthersMayReachAndAWeakToken)
{
    struct Case {
        std::string path;
        const char* reason;
    };
    // The rows are built before the loop starts, so all their files exist together. Each mode adds
    // one permission to 0600: group read, others read or group write. The token of 15 letters is
    // one short of the limit, while the rows with a space and an é are long enough that only their
    // characters can be at fault.
    for (const Case& c : {
             Case{write("abcdefghijklmnop", 0640), "other users may read or change it"},
             Case{write("abcdefghijklmnop", 0604), "other users may read or change it"},
             Case{write("abcdefghijklmnop", 0620), "other users may read or change it"},
             Case{write("abcdefghijklmno"), "16 characters or more"},
             Case{write(""), "16 characters or more"},
             Case{write("abcdefgh ijklmnopq"), "printable ASCII"},
             Case{write("abcdefghijklmnopé"), "printable ASCII"},
             Case{dir_.str(), "not a regular file"},
             Case{dir_.str() + "/missing", "No such file or directory"},
         }) {
        auto token = AccessToken::read(c.path);
        ASSERT_FALSE(token) << c.path;
        EXPECT_NE(token.error().reason.find(c.reason), std::string::npos) << token.error().reason;
        EXPECT_TRUE(token.error().reason.starts_with("--serve-token: " + c.path + ": ")) << token.error().reason;
    }
}

TEST_F(TokenFile, MatchesOnlyTheWholeToken)
{
    auto token = AccessToken::read(write("0123456789abcdef"));
    ASSERT_TRUE(token);
    EXPECT_TRUE(token->matches("0123456789abcdef"));
    // Near misses on both sides: one character short, one too many, a different case at the end, a
    // different first character. A line end is dropped from the file's token but not from the text
    // compared with it.
    for (const char* other :
         {"", "0123456789abcde", "0123456789abcdef0", "0123456789abcdeF", "1123456789abcdef", "0123456789abcdef\n"}) {
        EXPECT_FALSE(token->matches(other)) << other;
    }
}

}  // namespace
