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
#include "pcx/pcx_reader.hpp"
#include "pcx_test_support.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace {

TEST(PictureFormats, FileNamesAndOptionValuesFindTheirRow)
{
    struct Case {
        const char* file;
        std::optional<format::PictureFormat> format;
    };
    // Extensions match in any case, and only at the end of the file's own name: the dot in
    // "a.png/b" belongs to a folder, ".png" has no name before it, and "x.png.bak" ends in
    // something else.
    const std::vector<Case> cases = {
        {"a.pcx", format::PictureFormat::pcx},
        {"shots/A.PNG", format::PictureFormat::png},
        {"x.tif", format::PictureFormat::tiff},
        {"x.Tiff", format::PictureFormat::tiff},
        {"x.pgm", format::PictureFormat::pgm},
        {"x.PPM", format::PictureFormat::ppm},
        {"x.jpeg", {}},
        {".png", {}},
        {"a.png/b", {}},
        {"png", {}},
        {"x.png.bak", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format::format_of_file(c.file), c.format) << c.file;
    }
    // Runs over the table itself, so a row added later is checked without a change here: its name
    // must lead back to its format, and its help line must list each extension.
    for (const format::PictureFormatRow& row : format::kPictureFormats) {
        EXPECT_EQ(format::format_named(row.name), row.format) << row.name;
        // Its help line tells the user the extensions that pick it.
        for (std::string_view extension : row.extensions) {
            EXPECT_NE(std::string_view(row.help).find(extension), std::string_view::npos) << row.name;
        }
    }
    // Unlike extensions, option values are matched with their case.
    EXPECT_FALSE(format::format_named("PNG")) << "--format takes the names as listed";
    EXPECT_EQ(format::format_names(), "pcx, png, tiff, pgm or ppm");
    EXPECT_EQ(format::extension_names(), ".pcx, .png, .tif, .tiff, .pgm or .ppm");
    EXPECT_EQ(format::extension_names(format::PictureFormat::tiff), ".tif or .tiff");
    EXPECT_EQ(format::extension_names(format::PictureFormat::png), ".png");
}

// The chunk's body, or empty when the file has none.
std::vector<std::uint8_t> png_chunk(std::span<const std::uint8_t> png, std::string_view type)
{
    constexpr std::size_t kSignature = 8;
    // The 8 bytes asked for are a chunk's length and type; with fewer left there is no further
    // chunk.
    for (std::size_t at = kSignature; at + 8 <= png.size();) {
        // PNG stores lengths high byte first. Each byte is widened before its shift so that the
        // top one cannot land in a sign bit.
        const std::size_t length = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                                   (std::size_t{png[at + 2]} << 8) | png[at + 3];
        if (std::string_view(reinterpret_cast<const char*>(png.data() + at + 4), 4) == type) {
            return {png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                    png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length)};
        }
        // The length counts the body alone. A first chunk at 8 with a body of 13 puts the next at
        // 8 + 12 + 13 = 33.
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

TEST(PictureFormats, EveryEncoderOfGreyTakesTheCardsFrameAndRefusesAnythingElseWithAReason)
{
    const frame::Frame frame = random_frame(5);
    // Whole rows, but one too few for the card's frame.
    const std::vector<std::uint8_t> short_picture(frame::kFrameBytes - frame::kFrameWidth);
    // One byte more than a row, so it cannot be cut into lines at all.
    const std::vector<std::uint8_t> ragged_row(frame::kFrameWidth + 1);
    for (const format::PictureFormatRow& row : format::kPictureFormats) {
        if (!row.layouts.holds(format::PixelLayout::grey8)) {
            continue;  // what holds only colour saves only a source's own pictures
        }
        format::MadeEncoder encoder = format::make_encoder(row.format);
        ASSERT_TRUE(encoder) << row.name << ": " << encoder.error().reason;
        // The second round shows that an encoder can take another picture after finishing one.
        for (int run = 0; run < 2; ++run) {  // one encoder for a run of pictures
            base::Result<std::span<const std::uint8_t>> bytes =
                format::encode_frame(**encoder, frame.low(), frame.hi());
            ASSERT_TRUE(bytes) << row.name << ": " << bytes.error().reason;
            // A loose lower bound: random levels hardly compress, so a file this small would have
            // lost the picture.
            EXPECT_GT(bytes->size(), 1000U) << row.name;
        }
        for (const std::vector<std::uint8_t>* wrong : {&short_picture, &ragged_row}) {
            const std::array<std::span<const std::uint8_t>, 1> rows{*wrong};
            // Given straight to encode, since encode_frame only takes the two halves of a frame.
            // The encoder has already written two good pictures, so the refusal comes from the
            // rows and not from its making.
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
    // Each encoder is asked for while the array is built; the loop then only looks at the errors.
    // The width in the last case stops at 65534 because lines are padded to an even length: 65535
    // would need 65536 bytes per line, more than the header's two bytes can say. The height is
    // stored less one, so 65536 still fits.
    Case cases[] = {
        {format::make_ffmpeg_encoder("no-such-codec", format::kCardFrame), "no no-such-codec encoder in this FFmpeg"},
        {format::make_ffmpeg_encoder("png", {0, 256, format::PixelLayout::grey8}),
         "a picture of 0 x 256 pixels has nothing to encode"},
        {format::make_ffmpeg_encoder("tiff", format::kCardFrame, "no_such_option=1"),
         "the tiff encoder has no option of no_such_option=1"},
        {format::make_ffmpeg_encoder("pgm", {8, 8, format::PixelLayout::rgb24}),
         "the pgm encoder takes no RGB pictures"},
        {format::make_encoder(format::PictureFormat::pcx, {640, 480, format::PixelLayout::grey16}),
         "pcx files cannot hold 16-bit grey pictures (png, tiff or pgm can)"},
        {format::make_encoder(format::PictureFormat::ppm, format::kCardFrame),
         "ppm files cannot hold 8-bit grey pictures (pcx, png, tiff or pgm can)"},
        {format::make_encoder(format::PictureFormat::pcx, {65535, 2, format::PixelLayout::grey8}),
         "PCX files hold pictures of 1 x 1 to 65534 x 65536 pixels, not 65535 x 2"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.made) << c.reason;
        EXPECT_EQ(c.made.error().reason, c.reason);
    }
    // Accepted only when the format holds every layout in the set, not just one of them.
    EXPECT_TRUE(
        format::check_layouts(format::PictureFormat::png, {format::PixelLayout::grey16, format::PixelLayout::rgb24}));
    base::Result<void> mixed =
        format::check_layouts(format::PictureFormat::pgm, {format::PixelLayout::grey8, format::PixelLayout::rgb24});
    ASSERT_FALSE(mixed) << "a folder of grey and colour pictures";
    // Grey would fit in pgm, so the message names only the layout that does not, and the formats
    // that hold it.
    EXPECT_EQ(mixed.error().reason, "pgm files cannot hold RGB pictures (png, tiff or ppm can)");
}

// A picture as a viewer reads it back: its size and each pixel's values, whatever byte
// order or padding the file has.
struct ReadBack {
    int width = 0;
    int height = 0;
    std::vector<unsigned> values;  // per pixel and channel, row by row
};

// PCX goes through the project's own reader and the rest through FFmpeg's decoders. When decoding
// fails the result stays 0 x 0 with no values, and the caller's comparisons report it.
ReadBack decoded(const char* codec_name, std::span<const std::uint8_t> file)
{
    ReadBack back;
    if (std::string_view(codec_name) == "pcx") {
        pcx::PcxDecoded pcx = pcx::decode_pcx(file);
        back = {pcx.image.width, pcx.image.height, {pcx.image.pixels.begin(), pcx.image.pixels.end()}};
        return back;
    }
    const AVCodec* codec = avcodec_find_decoder_by_name(codec_name);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* picture = av_frame_alloc();
    std::vector<std::uint8_t> padded(file.begin(), file.end());
    // FFmpeg's decoders may read past the end of their input, so it needs spare bytes there;
    // resize fills them with 0. The packet's size below leaves them out.
    padded.resize(file.size() + AV_INPUT_BUFFER_PADDING_SIZE);
    packet->data = padded.data();
    packet->size = static_cast<int>(file.size());
    if (avcodec_open2(context, codec, nullptr) == 0 && avcodec_send_packet(context, packet) == 0 &&
        avcodec_receive_frame(context, picture) == 0) {
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
        back.width = picture->width;
        back.height = picture->height;
        std::vector<std::uint16_t> line(static_cast<std::size_t>(picture->width));
        // An array of plain pointers does not convert to one of pointers to const, which the call
        // below takes, so the planes are copied over.
        const std::uint8_t* planes[4] = {picture->data[0], picture->data[1], picture->data[2], picture->data[3]};
        for (int y = 0; y < picture->height; ++y) {
            for (int x = 0; x < picture->width; ++x) {
                for (int c = 0; c < desc->nb_components; ++c) {
                    // Reads a single value, component c of pixel (x, y), into line[0]; the final 2
                    // is the size of an element of line. The descriptor knows the file's byte
                    // order and where each channel lies, so values come out alike for every
                    // format.
                    av_read_image_line2(line.data(), planes, picture->linesize, desc, x, y, c, 1, 0, 2);
                    back.values.push_back(line[0]);
                }
            }
        }
    }
    // Reached after a failure as well. The packet's data belongs to the vector, which frees it by
    // itself.
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return back;
}

// Of an odd size (rows padded in PCX and in FFmpeg's pictures), with values whose two
// bytes differ (a swapped byte order shows) and colours whose channels differ.
frame::NativePicture own_picture(frame::PixelLayout layout)
{
    frame::NativePicture picture;
    picture.reshape(7, 3, layout);
    for (std::size_t i = 0; i < picture.bytes.size(); ++i) {
        // The first bytes are 1, 21, 35: as 16-bit grey the first value is 1 + 21 * 256 = 5377, or
        // 277 with its bytes swapped, and as RGB the three channels differ. Later bytes wrap at
        // 256, such as 259 to 3 at i = 15.
        picture.bytes[i] = static_cast<std::uint8_t>(17 * i + 3 * (i % 2) + 1);
    }
    return picture;
}

// The values that decoded should give back: 16-bit pictures are joined from pairs, low byte first,
// and in the others each byte is one value.
std::vector<unsigned> values_of(const frame::NativePicture& picture)
{
    std::vector<unsigned> values;
    if (picture.layout == frame::PixelLayout::grey16) {
        for (std::size_t i = 0; i + 1 < picture.bytes.size(); i += 2) {
            values.push_back(picture.bytes[i] | (unsigned{picture.bytes[i + 1]} << 8));
        }
        return values;
    }
    return {picture.bytes.begin(), picture.bytes.end()};
}

TEST(PictureFormats, EveryFormatKeepsTheSizeAndValuesOfEveryLayoutItHolds)
{
    // Indexed by the format's enum value, so the names must stand in the enum's order, and a new
    // format needs its decoder added here.
    const char* const codec_of[] = {"pcx", "png", "tiff", "pgm", "ppm"};
    for (const format::PictureFormatRow& row : format::kPictureFormats) {
        for (frame::PixelLayout layout : frame::kAllLayouts) {
            if (!row.layouts.holds(layout)) {
                continue;
            }
            const frame::NativePicture picture = own_picture(layout);
            // Made for this picture's own size and layout, where the card's frame would be the
            // default.
            format::MadeEncoder encoder = format::make_encoder(row.format, format::shape_of(picture));
            ASSERT_TRUE(encoder) << row.name << ": " << encoder.error().reason;
            base::Result<std::span<const std::uint8_t>> file = format::encode_native(**encoder, picture);
            ASSERT_TRUE(file) << row.name << ": " << file.error().reason;
            const ReadBack back = decoded(codec_of[static_cast<std::size_t>(row.format)], *file);
            const std::string what = std::string(row.name) + ", " + format::name_of(layout);
            EXPECT_EQ(back.width, picture.width) << what;
            EXPECT_EQ(back.height, picture.height) << what;
            // Compares values and not bytes, so a file may pad its lines or store the high byte
            // first and still match.
            EXPECT_EQ(back.values, values_of(picture)) << what;
        }
    }
}

}  // namespace
