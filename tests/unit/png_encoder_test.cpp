// The PNG encoder's files read back through libpng, pixel for pixel, in every sample layout
// and at the sizes where a row filter's edges show: one pixel, odd widths, rows in parts.
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <png.h>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "format/png_encoder.hpp"

namespace {

// The tests build pictures of known bytes, have an encoder from make_png_encoder turn them into
// PNG files in memory, and let libpng decode the files again. decode_into drives libpng: read_part
// feeds it from a Reader, and complain stores an error's text and jumps back, so an empty failure
// in Decoded means the whole file was read. Only then are the header fields and the pixels
// compared with what went in. The last test covers the refusals, one when an encoder is made and
// one when it is given a picture.
struct Decoded {
    std::string failure;  // libpng's complaint, if any
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    bool square_pixels = false;        // a pHYs chunk of 1:1, the unit unknown
    std::vector<std::uint8_t> pixels;  // rows one after another, samples as the file holds them
};

// The bytes not yet read start at `at`. libpng holds a bare pointer to this object, so it must
// live as long as the reading goes on.
struct Reader {
    std::span<const std::uint8_t> file;
    std::size_t at = 0;
};

// libpng expects exactly `size` bytes from each call and has no way to be told of fewer, so a
// short file has to end in png_error, which does not return.
void read_part(png_structp png, png_bytep out, png_size_t size)
{
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    // Tested before the copy: with 33 of 40 bytes read and 8 wanted, 41 > 40 ends the decoding
    // instead of reading past the span.
    if (reader->at + size > reader->file.size()) {
        png_error(png, "the file ends early");
    }
    std::memcpy(out, reader->file.data() + reader->at, size);
    reader->at += size;
}

// libpng forbids an error handler to return. The text is copied into the caller's string first,
// since the jump abandons the calls it came through.
void complain(png_structp png, png_const_charp message)
{
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    // The 1 is what setjmp returns the second time, which sends decode_into to its cleanup branch.
    png_longjmp(png, 1);
}

// Kept free of C++ objects with destructors between setjmp and longjmp.
void decode_into(std::span<const std::uint8_t> file, Decoded& out)
{
    Reader reader{file};
    // complain finds out.failure through the error pointer given here. The null leaves warnings to
    // libpng's default handling, so they never reach failure.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &out.failure, complain, nullptr);
    png_infop info = png_create_info_struct(png);
    // Set before the first read, as any later libpng call may jump here. png and info get their
    // values before setjmp and keep them until the end, so they are still valid for the cleanup
    // after a jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return;
    }
    png_set_read_fn(png, &reader, read_part);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.bit_depth = png_get_bit_depth(png, info);
    out.colour_type = png_get_color_type(png, info);
    png_uint_32 across = 0;
    png_uint_32 down = 0;
    int unit = -1;
    // png_get_pHYs returns 0 when the chunk is absent, so a file without one does not count as
    // square.
    out.square_pixels = png_get_pHYs(png, info, &across, &down, &unit) != 0 && across == 1 && down == 1 &&
                        unit == PNG_RESOLUTION_UNKNOWN;
    // No transformation is asked for, so rows arrive as stored: 33 pixels of 16-bit grey take 66
    // bytes.
    const std::size_t row = png_get_rowbytes(png, info);
    out.pixels.resize(row * out.height);
    for (png_uint_32 y = 0; y < out.height; ++y) {
        png_read_row(png, out.pixels.data() + row * y, nullptr);
    }
    // Reads on to the closing chunk, so a file cut short after its last row fails too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

// Smooth runs, edges and noise, so that every row filter wins somewhere.
std::vector<std::uint8_t> picture_bytes(std::size_t row_size, int height, unsigned seed)
{
    // The standard fixes this generator's sequence, so a seed gives the same picture on each run.
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(row_size * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < row_size; ++x) {
            std::uint8_t& b = bytes[static_cast<std::size_t>(y) * row_size + x];
            // Bands of seven rows: 0 to 6 a ramp, 7 to 13 noise, 14 to 20 stripes, 21 to 27 flat
            // rows, then the ramp again from row 28. Only the noise depends on the seed.
            switch ((y / 7) % 4) {
            case 0:
                b = static_cast<std::uint8_t>(x + static_cast<std::size_t>(y));
                break;
            case 1:
                b = static_cast<std::uint8_t>(random());
                break;
            case 2:
                b = static_cast<std::uint8_t>(x / 16 % 2 == 0 ? 250 : 3);
                break;
            default:
                // One value along the row and a step of 9 to the next, modulo 256: row 21 holds
                // 189, row 49 holds 441 - 256 = 185.
                b = static_cast<std::uint8_t>(y * 9);
                break;
            }
        }
    }
    return bytes;
}

TEST(PngEncoder, LibpngReadsBackEveryPixelInEveryLayout)
{
    // pixel_bytes sizes the input, while bit_depth and colour_type are what the file's header must
    // say.
    struct Case {
        format::PngSamples samples;
        int width;
        int height;
        int bit_depth;
        int colour_type;
        std::size_t pixel_bytes;
    };
    const Case cases[] = {
        {format::PngSamples::grey8, 512, 256, 8, PNG_COLOR_TYPE_GRAY, 1},
        {format::PngSamples::grey8, 1, 1, 8, PNG_COLOR_TYPE_GRAY, 1},
        {format::PngSamples::grey8, 37, 29, 8, PNG_COLOR_TYPE_GRAY, 1},
        {format::PngSamples::grey16_little_endian, 33, 30, 16, PNG_COLOR_TYPE_GRAY, 2},
        {format::PngSamples::grey16_little_endian, 1, 3, 16, PNG_COLOR_TYPE_GRAY, 2},
        {format::PngSamples::rgb8, 35, 31, 8, PNG_COLOR_TYPE_RGB, 3},
        {format::PngSamples::rgb8, 1, 2, 8, PNG_COLOR_TYPE_RGB, 3},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.width) + " x " + std::to_string(c.height) + " x " +
                                 std::to_string(c.pixel_bytes) + " bytes";
        format::MadeEncoder encoder = format::make_png_encoder(c.width, c.height, c.samples);
        ASSERT_TRUE(encoder) << name << ": " << encoder.error().reason;
        const std::size_t row_size = static_cast<std::size_t>(c.width) * c.pixel_bytes;
        // Two pictures through one encoder: nothing of the first may leak into the second.
        for (unsigned seed : {1U, 2U}) {
            const std::vector<std::uint8_t> picture = picture_bytes(row_size, c.height, seed);
            // In two parts where there are rows enough, as the card's halves come.
            const std::size_t split = row_size * static_cast<std::size_t>(c.height / 2);
            // A 37 x 29 grey picture is cut into 14 and 15 rows. With one row the first part is
            // empty, and the encoder must accept that.
            const std::array<std::span<const std::uint8_t>, 2> parts{
                std::span<const std::uint8_t>(picture).first(split),
                std::span<const std::uint8_t>(picture).subspan(split)};
            // The result is a view that owns nothing, so it is decoded before the encoder is used
            // again.
            base::Result<std::span<const std::uint8_t>> file = (*encoder)->encode(parts);
            ASSERT_TRUE(file) << name << ": " << file.error().reason;
            Decoded decoded;
            decode_into(*file, decoded);
            // Fatal, because after a failure the fields below may hold only their defaults.
            ASSERT_EQ(decoded.failure, "") << name;
            EXPECT_EQ(decoded.width, static_cast<png_uint_32>(c.width)) << name;
            EXPECT_EQ(decoded.height, static_cast<png_uint_32>(c.height)) << name;
            EXPECT_EQ(decoded.bit_depth, c.bit_depth) << name;
            EXPECT_EQ(decoded.colour_type, c.colour_type) << name;
            EXPECT_TRUE(decoded.square_pixels) << name;
            std::vector<std::uint8_t> expected = picture;
            if (c.bit_depth == 16) {  // the file's samples are big-endian
                // The sample 0x1234 goes in as 34 12 and must come back as 12 34.
                for (std::size_t i = 0; i + 1 < expected.size(); i += 2) {
                    std::swap(expected[i], expected[i + 1]);
                }
            }
            EXPECT_EQ(decoded.pixels, expected) << name << ", picture " << seed;
        }
    }
}

TEST(PngEncoder, RefusesShapesItCannotWriteAndPicturesOfAnotherSize)
{
    // Zero, negative and too large. Only the first pair names its type; the others take it from
    // there.
    for (const auto& [width, height] : {std::pair{0, 10}, {10, -1}, {70000, 1}}) {
        format::MadeEncoder refused = format::make_png_encoder(width, height, format::PngSamples::grey8);
        ASSERT_FALSE(refused) << width << " x " << height;
        EXPECT_EQ(refused.error().reason, "a PNG picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                              " pixels cannot be written");
    }
    format::MadeEncoder rgb = format::make_png_encoder(4, 2, format::PngSamples::rgb8);
    ASSERT_TRUE(rgb);
    // Bytes for 4 x 2 grey pixels are a third of what 4 x 2 RGB ones need.
    const std::vector<std::uint8_t> grey_sized(8);
    const std::array<std::span<const std::uint8_t>, 1> rows{grey_sized};
    base::Result<std::span<const std::uint8_t>> refused = (*rgb)->encode(rows);
    ASSERT_FALSE(refused);
    // The message names the encoder's own size, not the number of bytes it was given.
    EXPECT_EQ(refused.error().reason, "the picture is not 4 x 2");
}

}  // namespace
