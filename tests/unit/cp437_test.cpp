// Code page 437 against the C library's own table, and the glyphs it lacks for 0x00-0x1F.
#include <gtest/gtest.h>
#include <iconv.h>

#include "machine/vga/cp437.hpp"

namespace {

// Converts one byte through iconv. The result is empty when iconv has no such conversion or writes
// nothing, which the caller's assertion catches.
std::string libc_cp437_to_utf8(unsigned char byte)
{
    iconv_t cd = iconv_open("UTF-8", "CP437");
    if (cd == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr) iconv_open's failure value
        return {};
    }
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    // iconv moves the pointers it is given, so it gets copies; how far out_ptr has moved is the
    // length of the UTF-8 sequence.
    char* in_ptr = in;
    char* out_ptr = out;
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    iconv_close(cd);
    return {out, static_cast<std::size_t>(out_ptr - out)};
}

TEST(Cp437, PrintableHalfMatchesTheCLibrary)
{
    // Starts at 0x20 because the bytes below it are control codes to the C library, not glyphs.
    for (int b = 0x20; b < 0x100; ++b) {
        if (b == 0x7F) {
            continue;  // the C library keeps DEL a control code; the screen shows a house
        }
        std::string expected = libc_cp437_to_utf8(static_cast<unsigned char>(b));
        ASSERT_FALSE(expected.empty()) << "no CP437 in iconv";
        EXPECT_EQ(machine::cp437::glyphs_to_utf8(std::string(1, static_cast<char>(b))), expected) << "byte " << b;
    }
}

TEST(Cp437, ControlBytesShowTheirPcGlyphs)
{
    EXPECT_EQ(machine::cp437::to_unicode(0x10), U'►');
    EXPECT_EQ(machine::cp437::to_unicode(0x11), U'◄');
    EXPECT_EQ(machine::cp437::to_unicode(0x1D), U'↔');
    EXPECT_EQ(machine::cp437::to_unicode(0x7F), U'⌂');
}

// The way back works only if no two bytes from 1 to 255 share a code point. Byte 0 is left out.
TEST(Cp437, EveryGlyphMapsBackToItsByte)
{
    for (int b = 1; b < 0x100; ++b) {
        auto back = machine::cp437::from_unicode(machine::cp437::to_unicode(static_cast<std::uint8_t>(b)));
        ASSERT_TRUE(back.has_value()) << b;
        EXPECT_EQ(*back, b);
    }
    EXPECT_EQ(machine::cp437::from_unicode(U'€'), std::nullopt);
}

TEST(Cp437, Utf8TextConvertsBothWays)
{
    // A character outside the code page becomes "?", and a tab stays a tab. The literal is split
    // after \x82 because a hex escape takes in all hex digits that follow, and "e" is one.
    EXPECT_EQ(machine::cp437::from_utf8("figée\t€"), std::string("fig\x82"
                                                                 "e\t?"));
    EXPECT_EQ(machine::cp437::to_utf8("fig\x82"
                                      "e/\x5C"),
              "figée/\\");
}

}  // namespace
