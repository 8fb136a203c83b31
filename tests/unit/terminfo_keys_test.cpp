// The key sequences taken from installed terminfo descriptions.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "host/terminal/keys/key_decoder.hpp"
#include "host/terminal/keys/terminfo_keys.hpp"

// Last: term.h names every capability as a macro.
#include <ncurses.h>
#include <term.h>

namespace {

using host::terminal::KeyDecoder;
using Codes = std::vector<int>;

struct Case {
    const char* bytes;
    Codes codes;
};

void expect_all(std::initializer_list<Case> cases, KeyDecoder decoder)
{
    for (const Case& c : cases) {
        Codes out;
        decoder.feed(c.bytes, out);
        decoder.flush(out);
        EXPECT_EQ(out, c.codes) << testing::PrintToString(std::string(c.bytes));
    }
}

// The keys a terminal's own description lists, read from the installed terminfo.
class TerminfoKeys : public testing::Test {
protected:
    void TearDown() override
    {
        if (cur_term != nullptr) {
            del_curterm(cur_term);
        }
    }
    static KeyDecoder load(const char* term)
    {
        if (cur_term != nullptr) {
            del_curterm(cur_term);  // setupterm replaces the description without freeing it
        }
        int status = 0;
        EXPECT_EQ(setupterm(term, -1, &status), OK) << term;
        KeyDecoder decoder;
        host::terminal::add_terminfo_keys(decoder);
        return decoder;
    }
};

TEST_F(TerminfoKeys, SequencesOnlyTheDescriptionKnows)
{
    // rxvt's Shift-Delete ends in '$', which xterm's grammar reads as unfinished.
    expect_all({{"\x1b[3$", {0, 83}}, {"\x1b\x1b[3$", {0, 163}}, {"\x1b[7~", {0, 71}}}, load("rxvt"));
    expect_all({{"\x1b[1;2Q", {0, 85}}, {"\x1bOM", {13}}, {"\x1b[1;5A", {0, 141}}}, load("xterm"));
}

}  // namespace
