// Folder sources play in the order people number their files, as `ls -v` sorts.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "machine/grabber/natural_order.hpp"

// Checks natural_less in two ways: by sorting fixed lists of names with it, and by trying it on
// pairs of names for the rules an ordering must keep.
TEST(NaturalOrder, NumbersCompareByValueAndTheRestByteByByte)
{
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> sorted;
    };
    // Both numbers of the last case are too large for 64 bits, so they cannot be compared by
    // converting them to such an integer. A dot sorts before a digit as a byte, which puts a.pgm
    // before a1.
    const std::vector<Case> cases = {
        {{"a10", "a2", "a1"}, {"a1", "a2", "a10"}},
        {{"img100.pgm", "img99.pgm", "img9.pgm"}, {"img9.pgm", "img99.pgm", "img100.pgm"}},
        {{"b1", "a2", "a10"}, {"a2", "a10", "b1"}},
        {{"a02", "a2", "a1"}, {"a1", "a2", "a02"}},  // equal numbers: fewer zeros first
        {{"x2y10", "x2y9", "x10y1"}, {"x2y9", "x2y10", "x10y1"}},
        {{"a", "a1", "a.pgm"}, {"a", "a.pgm", "a1"}},
        {{"99999999999999999999b", "100000000000000000000a"}, {"99999999999999999999b", "100000000000000000000a"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names = c.given;
        std::sort(names.begin(), names.end(),
                  [](const std::string& a, const std::string& b) { return machine::natural_less(a, b); });
        EXPECT_EQ(names, c.sorted);
    }
}

TEST(NaturalOrder, IsAStrictOrder)
{
    const std::vector<std::string> names = {"a", "a0", "a00", "a1", "a01", "a10", "b", "", "1", "01"};
    for (const std::string& a : names) {
        EXPECT_FALSE(machine::natural_less(a, a)) << a;
        for (const std::string& b : names) {
            EXPECT_FALSE(machine::natural_less(a, b) && machine::natural_less(b, a)) << a << " " << b;
            // Two different names may not tie, not even a1 and a01, so the sorted order does not
            // depend on the order the names arrive in.
            if (a != b) {
                EXPECT_TRUE(machine::natural_less(a, b) || machine::natural_less(b, a)) << a << " " << b;
            }
        }
    }
}
