// The terminal's answers among its keys: every control string and control sequence is
// swallowed whole (however long, however late, in 7-bit or 8-bit form) and goes to its
// listener, never to the keys; the sixel question is answered from the same reading.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "fake_tty.hpp"
#include "host/terminal/keys/key_decoder.hpp"
#include "host/terminal/keys/key_reader.hpp"
#include "host/terminal/pictures/picture_form_detection.hpp"

namespace {

using host::terminal::KeyDecoder;
using host::terminal::TerminalAnswer;
using Codes = std::vector<int>;
using Kind = TerminalAnswer::Kind;

struct Decoded {
    Codes codes;
    std::vector<TerminalAnswer> answers;
};

// What bytes give when they come in the given pieces, the wait for the rest running out
// between them (a slow link) and at the end.
Decoded decode_pieces(std::initializer_list<std::string> pieces)
{
    Decoded decoded;
    KeyDecoder decoder;
    decoder.on_answer([&](const TerminalAnswer& answer) { decoded.answers.push_back(answer); });
    for (const std::string& piece : pieces) {
        decoder.feed(piece, decoded.codes);
        decoder.flush(decoded.codes);
    }
    return decoded;
}

std::string many_parameters(int count)
{
    std::string s = "\x1b[";
    for (int i = 0; i < count; ++i) {
        s += (i == 0 ? "" : ";") + std::to_string(i % 50);
    }
    return s + "m";
}

// Each was read as a command at the main screen: B, M, G, A, M and C.
TEST(TerminalAnswers, LateAnswersAreNeverKeys)
{
    struct Case {
        const char* what;
        std::string bytes;
        Kind kind;
    };
    const std::string long_osc = "\x1b]11;" + std::string(20000, 'B') + "\x1b\\";
    const Case cases[] = {
        {"OSC 11 ended by ST", "\x1b]11;rgb:ffff/ffff/dddd\x1b\\", Kind::string},
        {"OSC 11 ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07", Kind::string},
        {"DCS settings answer", "\x1bP1$r0m\x1b\\", Kind::string},
        {"kitty graphics answer", "\x1b_Gi=1;OK\x1b\\", Kind::string},
        {"XTVERSION", "\x1bP>|XTerm(390)\x1b\\", Kind::string},
        {"PM", "\x1b^privacy M\x1b\\", Kind::string},
        {"SOS", "\x1bXstring ABC\x1b\\", Kind::string},
        {"OSC past the cap", long_osc, Kind::string},
        {"8-bit OSC and ST",
         "\x9d"
         "11;rgb:1/2/3\x9c",
         Kind::string},
        {"UTF-8 DCS and ST",
         "\xc2\x90"
         "1$r0m\xc2\x9c",
         Kind::string},
        {"CSI with 200 parameters", many_parameters(200), Kind::report},
        {"8-bit CSI device answer", "\x9b?65c", Kind::device_attributes},
        {"UTF-8 CSI device answer", "\xc2\x9b?65c", Kind::device_attributes},
        {"window size", "\x1b[8;25;80t", Kind::window_size},
        {"secondary attributes", "\x1b[>41;390;0c", Kind::secondary_attributes},
    };
    for (const Case& c : cases) {
        Decoded decoded = decode_pieces({c.bytes + "q"});
        EXPECT_EQ(decoded.codes, Codes{'q'}) << c.what << ": only the key after it";
        if (c.kind != Kind::report) {
            ASSERT_EQ(decoded.answers.size(), 1U) << c.what;
            EXPECT_EQ(decoded.answers[0].kind, c.kind) << c.what;
        }
    }
    EXPECT_EQ(decode_pieces({"\x1b]11;rgb:ffff/ffff/dddd\x1b\\"}).answers.at(0).data, "11;rgb:ffff/ffff/dddd");
    EXPECT_EQ(decode_pieces({long_osc}).answers.at(0).data.size(), 4096U) << "the rest past the cap is dropped";
}

TEST(TerminalAnswers, EightBitCsiIsTheEscForm)
{
    // 0x9B and U+009B are CSI: "65c" is its parameters and final, and a key too.
    EXPECT_EQ(decode_pieces({"\x9b"
                             "65c"})
                  .codes,
              Codes{});
    EXPECT_EQ(decode_pieces({"\xc2\x9b"
                             "65c"})
                  .codes,
              Codes{});
    EXPECT_EQ(decode_pieces({"\x9b"
                             "A"})
                  .codes,
              (Codes{0, 72}));
    EXPECT_EQ(decode_pieces({"\x8f"
                             "P"})
                  .codes,
              (Codes{0, 59}))
        << "8-bit SS3 P is F1";
    EXPECT_EQ(decode_pieces({"\xc3\xa9"}).codes, Codes{0x82}) << "é stays a character";
    EXPECT_EQ(decode_pieces({"\x1b]11;\xc0\x9b[A\x07q"}).codes, Codes{'q'}) << "an overlong ESC is none";
    EXPECT_EQ(decode_pieces({"\xc3", "\xa9q"}).codes, Codes{'q'}) << "a character cut short by a pause is none";
}

TEST(TerminalAnswers, AnAnswerSplitByASlowLinkIsSwallowedWhenItsRestComes)
{
    struct Case {
        const char* what;
        std::initializer_list<std::string> pieces;
    };
    const Case cases[] = {
        {"OSC", {"\x1b]11;rgb:ff", "ff/0000/0000\x1b\\q"}},
        {"OSC, ST split", {"\x1b]11;rgb:ffff/0000/0000\x1b", "\\q"}},
        {"DCS", {"\x1bP1$", "r0m\x1b\\q"}},
        {"APC", {"\x1b_Gi=1", ";OK\x1b\\q"}},
        {"long CSI", {many_parameters(40).substr(0, 60), many_parameters(40).substr(60) + "q"}},
        {"private CSI", {"\x1b[?6", "2;4cq"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_pieces(c.pieces).codes, Codes{'q'}) << c.what;
    }
}

TEST(TerminalAnswers, AltWithAnIntroducerAloneIsStillAKey)
{
    // ESC P and ESC X with nothing at once after them are Alt-P and Alt-X.
    EXPECT_EQ(decode_pieces({"\x1bP"}).codes, (Codes{0, 25}));
    EXPECT_EQ(decode_pieces({"\x1bX"}).codes, (Codes{0, 45}));
    EXPECT_EQ(decode_pieces({"\x1b]", "q"}).codes, Codes{'q'}) << "Alt-] is no PC key";
    // An unfinished string ends at an ESC alone, so that the next Escape is the key, and at
    // what follows ESC at once.
    EXPECT_EQ(decode_pieces({"\x1b]11;rgb", "\x1b", "\x1b"}).codes, Codes{27});
    EXPECT_EQ(decode_pieces({"\x1bP1$r\x1b[A"}).codes, (Codes{0, 72}));
    EXPECT_EQ(decode_pieces({"\x1b]11;x\x18q"}).codes, Codes{'q'}) << "CAN cancels the string";
}

TEST(KeyReader, WaitsBrieflyForTheRestAndFlushesWhenItDoesNotCome)
{
    testing_tty::FakeTty tty;
    host::terminal::KeyReader reader(tty);
    tty.send("\x1b");
    tty.pause();
    tty.send("\x1b]11;rgb:ff");
    tty.pause();
    tty.send("ff/0/0\x07q");
    Codes codes;
    for (int i = 0; i < 5; ++i) {
        reader.fetch(1000, codes);
    }
    EXPECT_EQ(codes, (Codes{27, 'q'}));
    ASSERT_EQ(tty.waits().size(), 5U);
    EXPECT_EQ(tty.waits()[0], 1000);
    EXPECT_LT(tty.waits()[1], tty.waits()[3]) << "a lone ESC is Escape sooner than a sequence is given up";
    EXPECT_LT(tty.waits()[3], 1000) << "the rest of a string is waited for";
    EXPECT_EQ(tty.waits()[4], 1000) << "then it is swallowed whenever it comes";
}

TEST(PictureForm, SixelOnlyWhenTheAttributesListFour)
{
    struct Case {
        std::string answer;
        bool sixel;
    };
    const Case cases[] = {
        {"\033[?62;4;22c", true}, {"junk\033[?63;1;4c", true}, {"\033[?4;22c", false},  // 4 first is the class
        {"\033[?1;2c", false},    {"\033[?62;44;24c", false},  {"\x9b?62;4c", true},
    };
    for (const Case& c : cases) {
        testing_tty::FakeTty tty;
        tty.send(c.answer);
        std::string typed;
        EXPECT_EQ(host::terminal::terminal_answers_sixel(tty, typed, 300), c.sixel) << c.answer;
        EXPECT_EQ(tty.written(), "\033[c");
    }
    testing_tty::FakeTty silent;
    std::string typed;
    EXPECT_FALSE(host::terminal::terminal_answers_sixel(silent, typed, 300));
}

TEST(PictureForm, KeysTypedWhileWaitingForTheAnswerAreKeptInOrder)
{
    struct Case {
        std::initializer_list<std::string> reads;
        std::string later;  // what the terminal sends once the keyboard reads it
        Codes keys;
    };
    const Case cases[] = {
        {{"q\033[?62;4cy"}, "", {'q', 'y'}},
        {{"\033[A", "\033[?1;2c"}, "", {0, 72}},  // an arrow before the answer
        {{"ab\033[?6"}, "2;4c", {'a', 'b'}},      // unfinished: the rest is swallowed when it comes
    };
    for (const Case& c : cases) {
        testing_tty::FakeTty tty;
        for (const std::string& read : c.reads) {
            tty.send(read);
        }
        std::string typed;
        host::terminal::terminal_answers_sixel(tty, typed, 300);
        KeyDecoder keyboard;
        Codes codes;
        keyboard.feed(typed, codes);
        keyboard.flush(codes);
        keyboard.feed(c.later, codes);
        EXPECT_EQ(codes, c.keys) << testing::PrintToString(typed);
    }
}

}  // namespace
