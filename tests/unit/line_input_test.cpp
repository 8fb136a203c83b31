// Line input conversions, driven by whole typed lines.
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/line_input.hpp"

namespace {

using console::LineInput;
using console::TypedLine;

// Lines given in advance; a line ending in "^D" stands for the end-of-file key typed there.
struct TypedLines {
    std::deque<std::string> lines;
    // Counts every call for a line, so a test can tell input served from pending text from a fresh
    // read.
    int reads = 0;
    // The reader holds the address of this object, so a TypedLines must stay where it was built; a
    // copy's reader would still take lines from the original.
    LineInput input{[this] {
        ++reads;
        // Running dry fails the test but still answers with end of input, so that a conversion
        // looking for more text can stop.
        if (lines.empty()) {
            ADD_FAILURE() << "line input waited for a line nobody typed";
            return TypedLine{"", true};
        }
        std::string line = lines.front();
        lines.pop_front();
        // The marker is cut off and no newline is added: "12^D" arrives as "12" with the end flag
        // set. Other lines get their newline, which is why the expected leftovers end in one.
        if (line.size() >= 2 && line.substr(line.size() - 2) == "^D") {
            return TypedLine{line.substr(0, line.size() - 2), true};
        }
        return TypedLine{line + "\n", false};
    }};
};

std::string pending(const LineInput& input)
{
    return {input.pending().begin(), input.pending().end()};
}

// The result is 1 for a converted field, 0 when the text does not fit and -1 at the end of input.
// For the last two the value is not compared with the one given here.
struct IntCase {
    const char* name;
    std::vector<std::string> lines;
    int width;
    int result;
    std::int64_t value;  // checked when converted
    std::string left;    // pending afterwards
};

// GoogleTest finds this by its name and prints the case's name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const IntCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScanInt : public testing::TestWithParam<IntCase> {};

TEST_P(ScanInt, ConvertsOneField)
{
    const IntCase& c = GetParam();
    TypedLines typed;
    typed.lines.assign(c.lines.begin(), c.lines.end());
    // No case converts to this number, so finding it afterwards proves that nothing was stored.
    std::int64_t value = -12345;
    EXPECT_EQ(typed.input.scan_int(c.width, value), c.result);
    if (c.result == console::kConverted) {
        EXPECT_EQ(value, c.value);
    } else {
        EXPECT_EQ(value, -12345) << "a failed conversion must not store";
    }
    EXPECT_EQ(pending(typed.input), c.left);
    EXPECT_TRUE(typed.lines.empty()) << "every line given was meant to be read";
}

// The width counts the sign but not the blanks skipped before it: "-123" at width 3 takes "-12"
// and leaves "3". A sign without a digit inside the width converts nothing and stays pending
// itself. The names become parts of test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ScanInt,
                         testing::Values(IntCase{"plain", {"772"}, 5, 1, 772, "\n"},
                                         IntCase{"width3_keeps_rest", {"12345"}, 3, 1, 123, "45\n"},
                                         IntCase{"sign_counts_in_width", {"-123"}, 3, 1, -12, "3\n"},
                                         IntCase{"plus_sign", {"+42"}, 5, 1, 42, "\n"},
                                         IntCase{
                                             "blanks_and_empty_lines_skipped", {"", "   ", "\t 7 8"}, 3, 1, 7, " 8\n"},
                                         IntCase{"letters_stay_pending", {"ab"}, 3, 0, 0, "ab\n"},
                                         IntCase{"digit_then_letters", {"9ab"}, 3, 1, 9, "ab\n"},
                                         IntCase{"lone_sign_converts_nothing", {"-x"}, 3, 0, 0, "-x\n"},
                                         IntCase{"sign_filling_width_converts_nothing", {"-5"}, 1, 0, 0, "-5\n"},
                                         IntCase{"five_digits_at_width_five", {"99999"}, 5, 1, 99999, "\n"},
                                         IntCase{"six_digits_at_width_five", {"123456"}, 5, 1, 12345, "6\n"},
                                         IntCase{"end_of_input", {"^D"}, 3, -1, 0, ""},
                                         IntCase{"blanks_then_end_of_input", {"  ", " ^D"}, 3, -1, 0, ""},
                                         IntCase{"text_before_end_of_input_converts", {"12^D"}, 3, 1, 12, ""}),
                         [](const testing::TestParamInfo<IntCase>& info) { return std::string(info.param.name); });

// scan_int hands over the whole number and low16 narrows it afterwards. 99999 less 65536 is 34463,
// which is above 32767, so another 65536 comes off and -31073 is stored.
TEST(ScanIntValue, KeepsTheLow16BitsOfALargerNumber)
{
    struct Case {
        std::int64_t typed;
        std::int16_t stored;
    };
    for (Case c : {Case{40000, -25536}, Case{99999, -31073}, Case{65536, 0}, Case{-5, -5}, Case{32767, 32767}}) {
        TypedLines typed;
        typed.lines = {std::to_string(c.typed)};
        std::int64_t value = 0;
        ASSERT_EQ(typed.input.scan_int(6, value), 1);
        EXPECT_EQ(value, c.typed);
        EXPECT_EQ(console::low16(value), c.stored) << c.typed;
    }
}

// Leading blanks are skipped without counting towards the width, and a blank ends the word early.
// Percent signs and backslashes in the typed text are ordinary characters.
TEST(ScanWord, TakesAtMostWidthNonBlanksAndLeavesTheRest)
{
    struct Case {
        std::string line;
        int width;
        std::string word;
        std::string left;
    };
    for (const Case& c : {Case{"abcdef", 3, "abc", "def\n"}, Case{"  ab cd", 3, "ab", " cd\n"},
                          Case{"C:/capture/dossier/images", 20, "C:/capture/dossier/i", "mages\n"},
                          Case{"%s%n\\x", 20, "%s%n\\x", "\n"}}) {
        TypedLines typed;
        typed.lines = {c.line};
        // The old content shows that a converted word replaces the string and is not appended to
        // it.
        std::string word = "old";
        ASSERT_EQ(typed.input.scan_word(c.width, word), 1);
        EXPECT_EQ(word, c.word);
        EXPECT_EQ(pending(typed.input), c.left);
    }
}

TEST(LineInputEnd, EndOfInputIsStickyAndWaitsForNothing)
{
    TypedLines typed;
    typed.lines = {"^D"};
    std::int64_t value = 0;
    std::string word = "keep";
    // This call uses up the only line given. The two after it must answer from the remembered end:
    // another read would raise the count and fail inside the reader.
    EXPECT_EQ(typed.input.scan_int(3, value), -1);
    EXPECT_EQ(typed.input.scan_word(20, word), -1);
    EXPECT_EQ(typed.input.scan_int(5, value), -1);
    EXPECT_EQ(word, "keep");
    EXPECT_EQ(typed.reads, 1);
}

TEST(LineInputPending, FieldsAreTakenInOrderAcrossReadsAndDiscardDropsThem)
{
    TypedLines typed;
    typed.lines = {"12345", "zz"};
    std::int64_t value = 0;
    std::string word;
    ASSERT_EQ(typed.input.scan_int(3, value), 1);
    // The word comes from the "45" that the number left behind, and stops at the newline although
    // the width allows a third character.
    ASSERT_EQ(typed.input.scan_word(3, word), 1);
    EXPECT_EQ(value, 123);
    EXPECT_EQ(word, "45");
    EXPECT_EQ(typed.reads, 1);
    // Only the first line's newline is still pending here. With that dropped, the next word has to
    // come from a second read.
    typed.input.discard();
    ASSERT_EQ(typed.input.scan_word(3, word), 1);
    EXPECT_EQ(word, "zz");
    EXPECT_EQ(typed.reads, 2);
}

}  // namespace
