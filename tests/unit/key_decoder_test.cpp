// Terminal key bytes to PC key codes: the PC table, xterm's and terminfo's sequences,
// Alt, the keypad, and sequences without a PC key swallowed whole.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "host/terminal/keys/key_decoder.hpp"

namespace {

using host::terminal::KeyDecoder;
using host::terminal::KeyEvent;
using host::terminal::NamedKey;
using Codes = std::vector<int>;

// The codes a terminal's bytes give, with a pause (the flush) at the end.
Codes decode(const std::string& bytes, KeyDecoder decoder = {})
{
    Codes out;
    decoder.feed(bytes, out);
    decoder.flush(out);
    return out;
}

struct Case {
    const char* bytes;
    Codes codes;
};

void expect_all(std::initializer_list<Case> cases, const KeyDecoder& decoder = {})
{
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.bytes, decoder), c.codes) << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(KeyDecoder, CharactersGiveOneCode)
{
    expect_all({
        {"a", {'a'}},
        {"\r", {13}},
        {"\n", {13}},
        {"\x7f", {8}},
        {"\b", {8}},
        {"\t", {9}},
        {"\x04", {4}},
        {"\x1a", {26}},
        {"\xc3\xa9", {0x82}},  // é
        {"\xe2\x82\xac", {}},  // € has no code page 437 byte
        {"q y", {'q', ' ', 'y'}},
        {"\x1b", {27}},  // Escape alone
    });
}

TEST(KeyDecoder, FunctionKeysWithShiftCtrlAndAlt)
{
    expect_all({
        // plain: SS3 for F1-F4, CSI n ~ for the rest, and the Linux console's F1-F5
        {"\x1bOP", {0, 59}},
        {"\x1bOS", {0, 62}},
        {"\x1b[15~", {0, 63}},
        {"\x1b[21~", {0, 68}},
        {"\x1b[23~", {0, 133}},
        {"\x1b[24~", {0, 134}},
        {"\x1b[[A", {0, 59}},
        {"\x1b[[E", {0, 63}},
        {"\x1b[11~", {0, 59}},
        // Shift: 84-93, F11/F12 135/136
        {"\x1b[1;2P", {0, 84}},
        {"\x1b[1;2Q", {0, 85}},
        {"\x1bO2Q", {0, 85}},
        {"\x1b[15;2~", {0, 88}},
        {"\x1b[21;2~", {0, 93}},
        {"\x1b[23;2~", {0, 135}},
        {"\x1b[24;2~", {0, 136}},
        // Ctrl: 94-103, 137/138
        {"\x1b[1;5P", {0, 94}},
        {"\x1b[17;5~", {0, 99}},
        {"\x1b[24;5~", {0, 138}},
        // Alt: 104-113, 139/140; ESC before the key is Alt too
        {"\x1b[1;3P", {0, 104}},
        {"\x1b[21;3~", {0, 113}},
        {"\x1b[23;3~", {0, 139}},
        {"\x1b\x1bOQ", {0, 105}},
        {"\x1b\x1b[15~", {0, 108}},
        // Alt wins over Ctrl and Shift held with it, Meta counts as Alt
        {"\x1b[1;8P", {0, 104}},
        {"\x1b[1;9P", {0, 104}},
        {"\x1b[1;6P", {0, 94}},
    });
}

TEST(KeyDecoder, CursorKeysWithCtrlAndAlt)
{
    expect_all({
        {"\x1b[A", {0, 72}},
        {"\x1bOA", {0, 72}},
        {"\x1b[B", {0, 80}},
        {"\x1b[D", {0, 75}},
        {"\x1b[C", {0, 77}},
        {"\x1b[H", {0, 71}},
        {"\x1bOF", {0, 79}},
        {"\x1b[1~", {0, 71}},
        {"\x1b[4~", {0, 79}},
        {"\x1b[7~", {0, 71}},
        {"\x1b[8~", {0, 79}},
        {"\x1b[5~", {0, 73}},
        {"\x1b[6~", {0, 81}},
        {"\x1b[2~", {0, 82}},
        {"\x1b[3~", {0, 83}},
        // Shift with a grey key is the key
        {"\x1b[1;2A", {0, 72}},
        {"\x1b[a", {0, 72}},
        // Ctrl
        {"\x1b[1;5A", {0, 141}},
        {"\x1b[1;5B", {0, 145}},
        {"\x1b[1;5D", {0, 115}},
        {"\x1b[1;5C", {0, 116}},
        {"\x1b[1;5H", {0, 119}},
        {"\x1b[1;5F", {0, 117}},
        {"\x1b[5;5~", {0, 132}},
        {"\x1b[6;5~", {0, 118}},
        {"\x1b[2;5~", {0, 146}},
        {"\x1b[3;5~", {0, 147}},
        {"\x1bOd", {0, 115}},
        // Alt
        {"\x1b[1;3A", {0, 152}},
        {"\x1b[1;3B", {0, 160}},
        {"\x1b[1;3D", {0, 155}},
        {"\x1b[1;3C", {0, 157}},
        {"\x1b[1;3H", {0, 151}},
        {"\x1b[1;3F", {0, 159}},
        {"\x1b[5;3~", {0, 153}},
        {"\x1b[6;3~", {0, 161}},
        {"\x1b[2;3~", {0, 162}},
        {"\x1b[3;3~", {0, 163}},
        {"\x1b\x1b[A", {0, 152}},
        // Shift-Tab
        {"\x1b[Z", {0, 15}},
    });
}

TEST(KeyDecoder, AltWithLettersAndDigits)
{
    expect_all({
        {"\x1b"
         "a",
         {0, 30}},
        {"\x1bq", {0, 16}},
        {"\x1bQ", {0, 16}},
        {"\x1bm", {0, 50}},
        {"\x1bz", {0, 44}},
        {"\x1bp", {0, 25}},
        {"\x1bl", {0, 38}},
        {"\x1b"
         "1",
         {0, 120}},
        {"\x1b"
         "9",
         {0, 128}},
        {"\x1b"
         "0",
         {0, 129}},
        {"\x1b-", {0, 130}},
        {"\x1b=", {0, 131}},
        {"\x1b\x7f", {0, 14}},
        {"\x1b\r", {0, 28}},
        {"\x1b\x1b", {0, 1}},
        {"\x1bO", {0, 24}},  // Alt-O, once nothing follows
        {"\x1b;", {}},       // Alt with punctuation: no PC key
    });
}

TEST(KeyDecoder, KeypadIsAPcKeypadWithNumLockOn)
{
    expect_all({
        {"\x1bOp", {'0'}},
        {"\x1bOq", {'1'}},
        {"\x1bOs", {'3'}},
        {"\x1bOu", {'5'}},
        {"\x1bOy", {'9'}},
        {"\x1bOn", {'.'}},
        {"\x1bOo", {'/'}},
        {"\x1bOj", {'*'}},
        {"\x1bOm", {'-'}},
        {"\x1bOk", {'+'}},
        {"\x1bOl", {'+'}},
        {"\x1bOM", {13}},
        {"\x1b[E", {'5'}},
        {"\x1bOE", {'5'}},
        // what the tmux faults were: KP3 then KP Enter at a prompt
        {"\x1bOs\x1bOM", {'3', 13}},
    });
}

TEST(KeyDecoder, SequencesWithoutAPcKeyAreSwallowedWhole)
{
    expect_all({
        {"\x1b[?62;4;22c", {}},  // a device attributes answer
        {"\x1b[>41;390;0c", {}},
        {"\x1b[25~", {}},   // F13: no such PC key
        {"\x1b[200~", {}},  // bracketed paste start
        {"\x1b[I", {}},     // focus in
        {"\x1b[1;5X", {}},  // an unknown final
        {"\x1b[2$", {}},    // an intermediate
        {"\x1bO~", {}},     // an unknown SS3 key
        {"\x1b[1:2A", {}},  // sub-parameters
        {"\x1b[12;", {}},   // unfinished, then nothing
        {"\x1b[?62;4c"
         "q",
         {'q'}},  // what follows is a key again
        {"a\x1b[?6c"
         "b",
         {'a', 'b'}},
    });
}

TEST(KeyDecoder, ASequenceBrokenByAnotherStartsAfresh)
{
    expect_all({
        {"\x1b[1\x1b[A", {0, 72}},   // ESC inside a sequence begins a new one
        {"\x1b[1;5\rx", {13, 'x'}},  // a control byte inside: the byte is read as itself
        {"\x1b\x01", {1}},           // Alt with a control character: the character
        {"\x1b\xc3\xa9", {0x82}},    // Alt with é: é
    });
}

TEST(KeyDecoder, WaitsForTheRestOfASequence)
{
    KeyDecoder decoder;
    Codes out;
    decoder.feed("\x1b", out);
    EXPECT_TRUE(decoder.pending());
    int escape_wait = decoder.wait_ms();
    decoder.feed("[1;", out);
    EXPECT_TRUE(decoder.pending());
    EXPECT_GT(decoder.wait_ms(), escape_wait) << "inside a sequence the rest is surely coming";
    decoder.feed("5A", out);
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(out, (Codes{0, 141}));
}

TEST(KeyDecoder, AnAnswerSplitByASlowLinkIsSwallowedWhenItsRestComes)
{
    KeyDecoder decoder;
    Codes out;
    decoder.feed("q\x1b[?6", out);
    decoder.flush(out);  // the wait for the rest ran out
    decoder.feed("2;4cy", out);
    EXPECT_EQ(out, (Codes{'q', 'y'})) << "the final c of the answer would open the configuration";
    out.clear();
    decoder.feed("\x1b[1;", out);
    decoder.flush(out);  // not an answer: what follows is typed
    decoder.feed("5c", out);
    EXPECT_EQ(out, (Codes{'5', 'c'}));
}

TEST(KeyDecoder, TheTerminalsOwnSequencesWinAndTakeAlt)
{
    KeyDecoder decoder;
    decoder.add_sequence("\x1b[2$", KeyEvent::named_key(NamedKey::insert));  // rxvt's Shift-Insert
    decoder.add_sequence("\x1b[23~", KeyEvent::named_key(NamedKey::f1, host::terminal::modifier::shift));
    decoder.add_sequence("\x1bY", KeyEvent::named_key(NamedKey::f5));  // not xterm's reading of it
    decoder.add_sequence("x", KeyEvent::named_key(NamedKey::f1));      // a single byte stays a character
    expect_all(
        {{"\x1b[2$", {0, 82}}, {"\x1b[23~", {0, 84}}, {"\x1b\x1b[23~", {0, 104}}, {"\x1bY", {0, 63}}, {"x", {'x'}}},
        decoder);
}

}  // namespace
