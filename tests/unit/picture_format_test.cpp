// The table of picture formats: what users type and read comes from it, and every encoder
// behind it says why it cannot be had or cannot take a picture instead of failing blind.
#include <cstdint>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/ffmpeg_encoder.hpp"
#include "format/picture_format.hpp"
#include "pcx_test_support.hpp"

namespace {

TEST(PictureFormats, FileNamesAndOptionValuesFindTheirRow)
{
    struct Case {
        const char* file;
        std::optional<format::PictureFormat> format;
    };
    const std::vector<Case> cases = {
        {"a.pcx", format::PictureFormat::pcx},
        {"shots/A.PNG", format::PictureFormat::png},
        {"x.tif", format::PictureFormat::tiff},
        {"x.Tiff", format::PictureFormat::tiff},
        {"x.pgm", format::PictureFormat::pgm},
        {"x.jpeg", {}},
        {".png", {}},
        {"a.png/b", {}},
        {"png", {}},
        {"x.png.bak", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format::format_of_file(c.file), c.format) << c.file;
    }
    for (const format::PictureFormatRow& row : format::kPictureFormats) {
        EXPECT_EQ(format::format_named(row.name), row.format) << row.name;
        // Its help line tells the user the extensions that pick it.
        for (std::string_view extension : row.extensions) {
            EXPECT_NE(std::string_view(row.help).find(extension), std::string_view::npos) << row.name;
        }
    }
    EXPECT_FALSE(format::format_named("PNG")) << "--format takes the names as listed";
    EXPECT_EQ(format::format_names(), "pcx, png, tiff or pgm");
    EXPECT_EQ(format::extension_names(), ".pcx, .png, .tif, .tiff or .pgm");
    EXPECT_EQ(format::extension_names(format::PictureFormat::tiff), ".tif or .tiff");
    EXPECT_EQ(format::extension_names(format::PictureFormat::png), ".png");
}

// The chunk's body, or empty when the file has none.
std::vector<std::uint8_t> png_chunk(std::span<const std::uint8_t> png, std::string_view type)
{
    constexpr std::size_t kSignature = 8;
    for (std::size_t at = kSignature; at + 8 <= png.size();) {
        const std::size_t length = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                                   (std::size_t{png[at + 2]} << 8) | png[at + 3];
        if (std::string_view(reinterpret_cast<const char*>(png.data() + at + 4), 4) == type) {
            return {png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                    png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length)};
        }
        at += 12 + length;  // length, type, body, CRC
    }
    return {};
}

TEST(PictureFormats, APngSaysItsPixelsAreSquare)
{
    format::MadeEncoder encoder = format::make_encoder(format::PictureFormat::png);
    ASSERT_TRUE(encoder) << encoder.error().reason;
    const frame::Frame frame = random_frame(3);
    base::Result<std::span<const std::uint8_t>> png = format::encode_frame(**encoder, frame.low(), frame.hi());
    ASSERT_TRUE(png) << png.error().reason;
    // 1 pixel per unit across and down, the unit unknown: an aspect of 1:1 and no size.
    EXPECT_EQ(png_chunk(*png, "pHYs"), (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
}

TEST(PictureFormats, EveryEncoderTakesTheCardsFrameAndRefusesAnythingElseWithAReason)
{
    const frame::Frame frame = random_frame(5);
    const std::vector<std::uint8_t> short_picture(frame::kFrameBytes - frame::kFrameWidth);
    const std::vector<std::uint8_t> ragged_row(frame::kFrameWidth + 1);
    for (const format::PictureFormatRow& row : format::kPictureFormats) {
        format::MadeEncoder encoder = format::make_encoder(row.format);
        ASSERT_TRUE(encoder) << row.name << ": " << encoder.error().reason;
        for (int run = 0; run < 2; ++run) {  // one encoder for a run of pictures
            base::Result<std::span<const std::uint8_t>> bytes =
                format::encode_frame(**encoder, frame.low(), frame.hi());
            ASSERT_TRUE(bytes) << row.name << ": " << bytes.error().reason;
            EXPECT_GT(bytes->size(), 1000U) << row.name;
        }
        for (const std::vector<std::uint8_t>* wrong : {&short_picture, &ragged_row}) {
            const std::array<std::span<const std::uint8_t>, 1> rows{*wrong};
            base::Result<std::span<const std::uint8_t>> refused = (*encoder)->encode(rows);
            ASSERT_FALSE(refused) << row.name;
            EXPECT_FALSE(refused.error().reason.empty()) << row.name;
        }
    }
}

TEST(PictureFormats, AnEncoderThatCannotBeMadeSaysWhy)
{
    struct Case {
        format::MadeEncoder made;
        const char* reason;
    };
    const format::PictureShape other_size{640, 480, format::PixelLayout::grey8};
    Case cases[] = {
        {format::make_ffmpeg_encoder("no-such-codec", format::kCardFrame), "no no-such-codec encoder in this FFmpeg"},
        {format::make_ffmpeg_encoder("png", {0, 256, format::PixelLayout::grey8}),
         "a picture of 0 x 256 pixels has nothing to encode"},
        {format::make_encoder(format::PictureFormat::pcx, other_size),
         "PCX files are written at the card's 512 x 256 only"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.made) << c.reason;
        EXPECT_EQ(c.made.error().reason, c.reason);
    }
    EXPECT_TRUE(format::make_encoder(format::PictureFormat::png, other_size)) << "FFmpeg's take any size";
}

}  // namespace
