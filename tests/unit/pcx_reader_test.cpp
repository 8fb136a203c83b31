// The PCX reader: what other writers do differently is read, each kind of damage refused
// with its own error.
#include <gtest/gtest.h>

#include "frame_encoder.hpp"
#include "pcx/pcx_reader.hpp"
#include "pcx_test_support.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using pcx::PcxError;

// A small PCX file: header fields as given, the encoded data as it stands, then the
// marker and a palette (grey unless told otherwise).
Bytes small_pcx(int width, int height, int bytes_per_line, const Bytes& data, int palette_type = 2,
                const Bytes& palette = {})
{
    // Bytes 4 to 7, the smallest coordinates, stay 0, so the largest ones alone set the picture's
    // size.
    Bytes f(128, 0);
    f[0] = 10;
    f[1] = 5;
    f[2] = 1;
    f[3] = 8;
    // The header holds the last coordinate, not the size, low byte first: a width of 60000 is
    // stored as 59999, 0xEA5F, in the bytes 0x5F, 0xEA.
    f[8] = static_cast<std::uint8_t>((width - 1) & 0xFF);
    f[9] = static_cast<std::uint8_t>((width - 1) >> 8);
    f[10] = static_cast<std::uint8_t>((height - 1) & 0xFF);
    f[11] = static_cast<std::uint8_t>((height - 1) >> 8);
    f[65] = 1;
    f[66] = static_cast<std::uint8_t>(bytes_per_line & 0xFF);
    f[67] = static_cast<std::uint8_t>(bytes_per_line >> 8);
    f[68] = static_cast<std::uint8_t>(palette_type);
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0x0C);
    if (palette.empty()) {
        for (int n = 0; n < 256; ++n) {
            f.insert(f.end(),
                     {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n)});
        }
    } else {
        // Taken as it is, with no check of its length: a whole palette is 768 bytes, and the
        // caller has to bring them all.
        f.insert(f.end(), palette.begin(), palette.end());
    }
    return f;
}

Bytes our_file()
{
    VectorOut out;
    frame::Frame frame = structured_frame();
    test_support::encode_frame(out, frame.low(), frame.hi());
    return out.bytes;
}

TEST(PcxReader, ReadsWhatOtherWritersDoDifferently)
{
    // Odd size with a padded line (bytes per line 4 for width 3), colour-palette
    // interpretation, and a run of 0xC0+ values.
    Bytes data = {1, 2, 3, 0, 0xC4, 0xC7};
    pcx::PcxDecoded d = pcx::decode_pcx(small_pcx(3, 2, 4, data, 1));
    ASSERT_EQ(d.error, PcxError::none) << pcx::describe(d.error);
    EXPECT_EQ(d.image.width, 3);
    EXPECT_EQ(d.image.height, 2);
    // Each line decodes to 4 bytes and shows 3: the 0 of the first and the last 0xC7 of the second
    // are padding and must not appear.
    EXPECT_EQ(d.image.pixels, (Bytes{1, 2, 3, 0xC7, 0xC7, 0xC7}));

    // Palette interpretation 0, as some writers leave it.
    EXPECT_EQ(pcx::decode_pcx(small_pcx(1, 1, 2, {9, 9}, 0)).error, PcxError::none);
}

TEST(PcxReader, MapsAColourPaletteToLuminance)
{
    Bytes palette(768, 0);
    palette[3] = 255;      // entry 1: pure red
    palette[6 + 1] = 255;  // entry 2: pure green
    pcx::PcxDecoded d = pcx::decode_pcx(small_pcx(2, 1, 2, {1, 2}, 1, palette));
    ASSERT_EQ(d.error, PcxError::none);
    // Red weighs 0.299 and green 0.587: 255 gives 76.2 and 149.7, rounded to 76 and 150.
    EXPECT_EQ(d.image.pixels, (Bytes{76, 150}));
    // The indices stay as the file has them, beside the grey levels made from the palette.
    EXPECT_EQ(d.indices, (Bytes{1, 2}));
}

TEST(PcxReader, RefusesEachKindOfDamageWithItsOwnError)
{
    Bytes good = our_file();
    ASSERT_EQ(pcx::decode_pcx(good).error, PcxError::none);
    // Each change is made to a fresh copy of the good file, so a case has just the one kind of
    // damage.
    auto with = [&good](auto change) {
        Bytes f = good;
        change(f);
        return f;
    };
    struct Case {
        const char* what;
        Bytes file;
        PcxError error;
    };
    // Cut after one data byte, the file ends on the count 0xC2 of the first run of 2, its value
    // gone. In the run case the counts 5 + 3 do add up to the picture's 8 bytes, but the first run
    // passes the end of its 4-byte line. Setting byte 5 to 3 makes the smallest x 768, past the
    // largest, 511.
    std::vector<Case> cases = {
        {"header cut", Bytes(good.begin(), good.begin() + 100), PcxError::too_short},
        {"manufacturer", with([](Bytes& f) { f[0] = 0x0B; }), PcxError::not_pcx},
        {"version", with([](Bytes& f) { f[1] = 3; }), PcxError::unsupported_version},
        {"encoding", with([](Bytes& f) { f[2] = 0; }), PcxError::unsupported_encoding},
        {"bits", with([](Bytes& f) { f[3] = 1; }), PcxError::not_8_bits},
        {"planes", with([](Bytes& f) { f[65] = 3; }), PcxError::not_one_plane},
        {"xmin past xmax", with([](Bytes& f) { f[5] = 0x03; }), PcxError::bad_dimensions},
        {"bytes per line", with([](Bytes& f) {
             // 100 bytes cannot hold a line of 512 pixels.
             f[66] = 100;
             f[67] = 0;
         }),
         PcxError::bad_bytes_per_line},
        {"palette type", with([](Bytes& f) { f[68] = 7; }), PcxError::bad_palette_type},
        {"data cut", Bytes(good.begin(), good.begin() + 128 + 5000), PcxError::truncated_image},
        {"count byte last", Bytes(good.begin(), good.begin() + 128 + 1), PcxError::truncated_image},
        {"huge header, tiny file", small_pcx(60000, 60000, 60000, {1}), PcxError::truncated_image},
        {"run over the line end", small_pcx(4, 2, 4, {0xC5, 1, 0xC3, 1}), PcxError::run_crosses_line},
        {"marker", with([](Bytes& f) { f[f.size() - 769] = 0x0B; }), PcxError::no_palette_marker},
        {"palette cut", Bytes(good.begin(), good.end() - 10), PcxError::truncated_palette},
        {"trailing byte", with([](Bytes& f) { f.push_back(0); }), PcxError::trailing_data},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pcx::decode_pcx(c.file).error, c.error)
            << c.what << ": " << pcx::describe(pcx::decode_pcx(c.file).error);
    }
}

TEST(PcxReader, EveryTruncationIsRefusedNeverCrashes)
{
    // The third line is a run of 0xC3, a value that looks like a count, so a cut can fall on
    // either side of it. The file has 128 + 10 + 1 + 768 = 907 bytes, and each shorter length from
    // 0 is tried.
    Bytes good = small_pcx(8, 4, 8, {0xC8, 1, 0xC8, 2, 0xC8, 0xC3, 0xC4, 4, 0xC4, 5});
    ASSERT_EQ(pcx::decode_pcx(good).error, PcxError::none);
    for (std::size_t n = 0; n < good.size(); ++n) {
        // The span ends at n though the vector goes on, so nothing is copied and the reader has to
        // keep to the length it is given.
        EXPECT_NE(pcx::decode_pcx(std::span(good.data(), n)).error, PcxError::none) << n;
    }
}

TEST(PcxReader, ReportsAMissingFileByName)
{
    frame::ReadResult r = pcx::read_pcx_file("/nonexistent/x.pcx");
    // No picture comes back, and the path in the message tells the user which file was meant.
    EXPECT_FALSE(r.image);
    EXPECT_NE(r.error.find("/nonexistent/x.pcx"), std::string::npos);
}

}  // namespace
