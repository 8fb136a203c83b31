// A source's own pictures: grey keeps its values, whatever its depth, byte order or row
// padding; a Bayer mosaic is demosaiced in its own order or kept raw; colour becomes RGB.
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "media/native_converter.hpp"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace {

using frame::PixelLayout;
using Bytes = std::vector<std::uint8_t>;

// Only the first plane's stride is stored. The convert loop gives any later plane a stride of
// width / 2, which fits the YUV420P cases here: width 2, so one chroma byte per row.
struct Picture {
    AVPixelFormat format;
    int width;
    int height;
    int stride;  // of the first plane, padding included
    std::vector<Bytes> planes;
};

// A mosaic of one colour: every 2 x 2 cell holds it as the order lays it out.
Bytes one_colour_mosaic(const char order[4], int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // The four letters of the order are the 2 x 2 cell read row by row, so x = 3, y = 2 takes
    // order[1], the G of "RGGB". A letter other than R or G counts as blue.
    Bytes mosaic;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const char c = order[(y % 2) * 2 + x % 2];
            mosaic.push_back(c == 'R' ? r : c == 'G' ? g : b);
        }
    }
    return mosaic;
}

// The expected bytes of a picture of one colour: 24 times for the 6 x 4 mosaics, 4 times for the 2
// x 2 video frames.
Bytes repeated(const Bytes& pixel, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i) {
        out.insert(out.end(), pixel.begin(), pixel.end());
    }
    return out;
}

// Each case asks layout_of() first and then converts, so the layout announced for a format must be
// the one the picture gets.
TEST(NativeConverter, KeepsGreyValuesAndTurnsColourIntoRgbInTheSourcesOwnSize)
{
    struct Case {
        const char* what;
        Picture in;
        bool bayer_raw;
        PixelLayout layout;
        Bytes out;  // rows without padding; 16-bit values little-endian
    };
    // In a mosaic of one colour all red samples are 200, all green 100 and all blue 50, so
    // averaging neighbours gives the same pixel everywhere, edges included. The expected bytes
    // then depend on the order alone: BGGR read as RGGB would swap 200 and 50.
    const Bytes rggb = one_colour_mosaic("RGGB", 6, 4, 200, 100, 50);
    const Bytes bggr = one_colour_mosaic("BGGR", 6, 4, 200, 100, 50);
    // The grey values show that nothing is rescaled: 0xFF 0x0F is 4095 and stays 4095 in 16 bits,
    // and big-endian 0x12 0x34 only swaps its bytes. Limited-range video is stretched instead:
    // luma 235 becomes 255 and 16 becomes 0, with chroma 128 for no colour.
    const std::vector<Case> cases = {
        {"8-bit grey, rows padded",
         {AV_PIX_FMT_GRAY8, 3, 2, 8, {{1, 2, 3, 0, 0, 0, 0, 0, 4, 5, 6, 0, 0, 0, 0, 0}}},
         false,
         PixelLayout::grey8,
         {1, 2, 3, 4, 5, 6}},
        {"12-bit grey keeps 0-4095",
         {AV_PIX_FMT_GRAY12LE, 3, 1, 6, {{0x00, 0x00, 0xFF, 0x0F, 0xD2, 0x04}}},
         false,
         PixelLayout::grey16,
         {0x00, 0x00, 0xFF, 0x0F, 0xD2, 0x04}},
        {"big-endian 16-bit grey",
         {AV_PIX_FMT_GRAY16BE, 2, 1, 4, {{0x12, 0x34, 0xFF, 0x00}}},
         false,
         PixelLayout::grey16,
         {0x34, 0x12, 0x00, 0xFF}},
        {"grey with alpha: the grey",
         {AV_PIX_FMT_YA8, 2, 1, 4, {{9, 255, 200, 0}}},
         false,
         PixelLayout::grey8,
         {9, 200}},
        {"a mosaic kept raw", {AV_PIX_FMT_BAYER_RGGB8, 6, 4, 6, {rggb}}, true, PixelLayout::grey8, rggb},
        {"a 16-bit mosaic kept raw",
         {AV_PIX_FMT_BAYER_GBRG16LE, 1, 2, 2, {{0x01, 0x02, 0x03, 0x04}}},
         true,
         PixelLayout::grey16,
         {0x01, 0x02, 0x03, 0x04}},
        {"RGGB demosaiced",
         {AV_PIX_FMT_BAYER_RGGB8, 6, 4, 6, {rggb}},
         false,
         PixelLayout::rgb24,
         repeated({200, 100, 50}, 24)},
        {"BGGR demosaiced",
         {AV_PIX_FMT_BAYER_BGGR8, 6, 4, 6, {bggr}},
         false,
         PixelLayout::rgb24,
         repeated({200, 100, 50}, 24)},
        {"RGB, rows padded",
         {AV_PIX_FMT_RGB24, 1, 2, 4, {{1, 2, 3, 0, 4, 5, 6, 0}}},
         false,
         PixelLayout::rgb24,
         {1, 2, 3, 4, 5, 6}},
        {"BGR", {AV_PIX_FMT_BGR24, 1, 1, 3, {{1, 2, 3}}}, false, PixelLayout::rgb24, {3, 2, 1}},
        {"limited-range video white",
         {AV_PIX_FMT_YUV420P, 2, 2, 2, {{235, 235, 235, 235}, {128}, {128}}},
         false,
         PixelLayout::rgb24,
         repeated({255, 255, 255}, 4)},
        {"limited-range video black",
         {AV_PIX_FMT_YUV420P, 2, 2, 2, {{16, 16, 16, 16}, {128}, {128}}},
         false,
         PixelLayout::rgb24,
         repeated({0, 0, 0}, 4)},
    };
    for (const Case& c : cases) {
        media::NativeConverter converter(frame::NativeWanted{c.bayer_raw});
        EXPECT_EQ(converter.layout_of(c.in.format), c.layout) << c.what;
        // swscale reads whole vectors, past a plane's end: planes are padded as FFmpeg's own are.
        std::vector<Bytes> padded = c.in.planes;
        // Planes the format does not use stay null with stride 0.
        const std::uint8_t* planes[4] = {};
        int strides[4] = {};
        for (std::size_t p = 0; p < padded.size(); ++p) {
            padded[p].resize(padded[p].size() + 64);
            // The pointer is taken after the resize, which may move the plane's buffer.
            planes[p] = padded[p].data();
            strides[p] = p == 0 ? c.in.stride : c.in.width / 2;
        }
        frame::NativePicture out;
        ASSERT_TRUE(converter.convert(planes, strides, c.in.width, c.in.height, c.in.format, out)) << c.what;
        EXPECT_EQ(out.width, c.in.width) << c.what;
        EXPECT_EQ(out.height, c.in.height) << c.what;
        EXPECT_EQ(out.layout, c.layout) << c.what;
        // Comparing the whole vector also checks its length, so row padding left in the output
        // fails here.
        EXPECT_EQ(out.bytes, c.out) << c.what;
    }
}

// VAAPI stands for the formats whose frames are hardware surfaces, with no pixels in memory to
// read.
TEST(NativeConverter, AFormatItCannotConvertHasNoLayoutAndIsRefused)
{
    media::NativeConverter converter(frame::NativeWanted{});
    for (AVPixelFormat format : {AV_PIX_FMT_NONE, AV_PIX_FMT_VAAPI}) {
        EXPECT_EQ(converter.layout_of(format), std::nullopt) << format;
        const Bytes pixels(16);
        const std::uint8_t* planes[4] = {pixels.data()};
        // Four rows of stride 4 fill the 16 bytes exactly.
        const int strides[4] = {4};
        frame::NativePicture out;
        EXPECT_FALSE(converter.convert(planes, strides, 4, 4, format, out)) << format;
    }
}

}  // namespace
