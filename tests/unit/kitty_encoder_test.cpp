// Kitty graphics: the picture itself, compressed, in chunks the protocol allows.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

#include "host/terminal/pictures/kitty_encoder.hpp"
#include "host/terminal/pictures/picture_geometry.hpp"

namespace {

using host::terminal::append_base64;
using host::terminal::KittyEncoder;

std::string base64(const std::string& bytes)
{
    std::string out;
    append_base64(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out);
    return out;
}

// Each digit adds six bits and a byte leaves as soon as eight are waiting. For "Zg==", Z (25) and
// g (32) give 1632 in 12 bits; shifted right by 4 that is 102, the letter f, and the 4 bits left
// over are dropped at the padding. The text must hold only digits of the alphabet before any '='.
std::vector<std::uint8_t> from_base64(const std::string& text)
{
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') {
            break;
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(digits.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return out;
}

TEST(Base64, KnownVectors)
{
    EXPECT_EQ(base64(""), "");
    EXPECT_EQ(base64("f"), "Zg==");
    EXPECT_EQ(base64("fo"), "Zm8=");
    EXPECT_EQ(base64("foo"), "Zm9v");
    EXPECT_EQ(base64("foobar"), "Zm9vYmFy");
    // The explicit length is needed because the literal holds a zero byte, where a plain C string
    // would end.
    EXPECT_EQ(base64(std::string("\xff\x00\xfe", 3)), "/wD+");
}

// The escape sequences of one picture, split into their control data and payloads.
struct Sequence {
    std::string control;
    std::string payload;
};

// Each sequence has to be ESC _ G, control data, a semicolon, payload, ESC \. The search restarts
// right behind each terminator, so stray bytes between two sequences fail the prefix check.
std::vector<Sequence> split(const std::string& out)
{
    std::vector<Sequence> sequences;
    std::size_t at = 0;
    while (at < out.size()) {
        EXPECT_EQ(out.compare(at, 3, "\033_G"), 0) << "at " << at;
        std::size_t end = out.find("\033\\", at);
        std::size_t semicolon = out.find(';', at);
        EXPECT_LT(semicolon, end);
        sequences.push_back({out.substr(at + 3, semicolon - at - 3), out.substr(semicolon + 1, end - semicolon - 1)});
        at = end + 2;
    }
    return sequences;
}

TEST(KittyEncoder, ThePictureThroughTheDacCompressedInChunks)
{
    machine::Vga vga;
    for (std::size_t i = 0; i < machine::Vga::kPixels; ++i) {
        // Neighbouring pixels differ by about 247 modulo 256, which keeps the compressed data too
        // large for a single chunk.
        vga.framebuffer()[i] = static_cast<std::uint8_t>((i * 7919) >> 5);  // every index, no long runs
    }
    // The index is set once and has to come before the data: every three writes to 0x3C9 fill one
    // entry with red, green and blue. The values stay below 64 because a DAC component has six
    // bits.
    vga.out(0x3C8, 0);
    for (int index = 0; index < 256; ++index) {  // the DAC's auto-increment through all 256
        vga.out(0x3C9, static_cast<std::uint8_t>(index % 64));
        vga.out(0x3C9, static_cast<std::uint8_t>((index * 3) % 64));
        vga.out(0x3C9, static_cast<std::uint8_t>(63 - index % 64));
    }
    KittyEncoder encoder;
    std::vector<Sequence> sequences = split(encoder.encode(vga, 53, 20));
    ASSERT_GT(sequences.size(), 1U);
    // Only the first sequence describes the picture, with the 53 columns and 20 rows passed to
    // encode; the later ones carry just q and m, where m=0 marks the last.
    EXPECT_EQ(sequences[0].control, "a=T,f=24,o=z,s=320,v=200,c=53,r=20,i=1,p=1,q=2,C=1,m=1");
    std::string payload;
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        bool last = i + 1 == sequences.size();
        if (i > 0) {
            EXPECT_EQ(sequences[i].control, last ? "q=2,m=0" : "q=2,m=1");
        }
        EXPECT_LE(sequences[i].payload.size(), 4096U);
        // The payloads are joined before decoding, so a '=' in an earlier chunk would end
        // from_base64 there and lose the rest.
        EXPECT_TRUE(last || sequences[i].payload.size() % 4 == 0) << "only the last chunk may end a base64 group";
        payload += sequences[i].payload;
    }
    std::vector<std::uint8_t> compressed = from_base64(payload);
    std::vector<std::uint8_t> rgb(machine::Vga::kPixels * 3);
    // uncompress takes the room in the buffer through this variable and returns the real size in
    // it, hence the second check below.
    uLongf length = rgb.size();
    ASSERT_EQ(uncompress(rgb.data(), &length, compressed.data(), compressed.size()), Z_OK);
    ASSERT_EQ(length, rgb.size());
    std::vector<std::uint8_t> expected;
    host::terminal::picture_rgb(vga, expected);
    EXPECT_EQ(rgb, expected);
}

TEST(KittyEncoder, AFlatPictureIsOneSmallChunk)
{
    machine::Vga vga;
    KittyEncoder encoder;
    std::vector<Sequence> sequences = split(encoder.encode(vga, 80, 25));
    // The untouched framebuffer compresses into one chunk, so the first sequence is also the last
    // and carries the full control data together with m=0.
    ASSERT_EQ(sequences.size(), 1U);
    EXPECT_EQ(sequences[0].control, "a=T,f=24,o=z,s=320,v=200,c=80,r=25,i=1,p=1,q=2,C=1,m=0");
}

}  // namespace
