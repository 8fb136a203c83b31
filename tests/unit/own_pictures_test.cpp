// Files, folders and videos as sources that keep their own pictures: each frozen frame
// comes with its picture at its own size and depth, the same picture as the card's frame,
// and one that can no longer be read is said, by name.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "app/source_setup.hpp"
#include "temp_dir.hpp"

namespace {

// A binary PGM of one value, 8 or 16 bits (big-endian, as PGM stores them).
std::string pgm(int width, int height, unsigned value, bool deep = false)
{
    // The maximum after the size tells a reader how wide a sample is: 255 means one byte, 65535
    // two. pgm(4, 2, 100) gives "P5", "4 2", "255" and then 8 bytes of 100.
    std::string out = "P5\n" + std::to_string(width) + " " + std::to_string(height) + (deep ? "\n65535\n" : "\n255\n");
    for (int i = 0; i < width * height; ++i) {
        if (deep) {
            // The high byte goes first, so 0x1234 is stored as 0x12, 0x34.
            out += static_cast<char>(value >> 8);
        }
        out += static_cast<char>(value & 0xFF);
    }
    return out;
}

void write(const std::filesystem::path& path, const std::string& bytes)
{
    // The stream is a temporary, closed when the statement ends, so the bytes have left its buffer
    // before a test opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

// What one render gave, flattened so that a single EXPECT_EQ compares it all. A width and height
// of 0 stand for a render that brought no picture of its own.
struct Own {
    int width = 0;
    int height = 0;
    frame::PixelLayout layout = frame::PixelLayout::grey8;
    unsigned first = 0;  // the first pixel's value
    int card = 0;        // the card's frame's first level beside it
    bool operator==(const Own&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Own& own)
{
    return out << own.width << "x" << own.height << " layout " << static_cast<int>(own.layout) << " first " << own.first
               << " card " << own.card;
}

std::unique_ptr<machine::VideoSource> opened(const std::string& source, bool native)
{
    // Static, so that the clock outlives every source handed out from here.
    static const machine::SteadyClock clock;
    auto source_opened = app::open_source(source, machine::VideoTiming::instant(), clock, {}, {},
                                          native ? std::optional(frame::NativeWanted{}) : std::nullopt);
    EXPECT_TRUE(source_opened) << source << ": " << source_opened.error().reason;
    return source_opened ? std::move(*source_opened) : nullptr;
}

// Renders one frame and sums it up: an error is passed on as it is, an empty reference becomes a 0
// x 0 Own, and a picture is read for its first pixel.
base::Result<Own> own_of(machine::VideoSource& source, std::uint64_t frame)
{
    std::vector<std::uint8_t> card(frame::kFrameBytes);
    base::Result<frame::NativeRef> native =
        source.render_with_native(frame, machine::CardPicture(card.data(), card.size()));
    if (!native) {
        return native.error();
    }
    // An empty reference is a success too: the card's frame was drawn, with nothing beside it.
    if (!*native) {
        return Own{0, 0, frame::PixelLayout::grey8, 0, card[0]};
    }
    const frame::NativePicture& p = **native;
    // In memory a 16-bit value has its low byte first, the reverse of the PGM file: 0x34 | 0x12 <<
    // 8 makes 0x1234 again.
    const unsigned first =
        p.layout == frame::PixelLayout::grey16 ? p.bytes[0] | (unsigned{p.bytes[1]} << 8) : p.bytes[0];
    return Own{p.width, p.height, p.layout, first, card[0]};
}

TEST(OwnPictures, AFolderGivesEachPictureAtItsOwnSizeAndDepthAndNamesOneGone)
{
    TempDir dir;
    write(dir.path() / "a1.pgm", pgm(4, 2, 100));
    write(dir.path() / "a2.pgm", pgm(3, 1, 0x1234, true));
    // By plain text order a10 would come before a2; the expected list has it third, so the numbers
    // in the names must count as numbers.
    write(dir.path() / "a10.pgm", pgm(640, 480, 200));
    auto folder = opened(dir.str(), true);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->native_layouts(), (frame::Layouts{frame::PixelLayout::grey8, frame::PixelLayout::grey16}));
    // The card's frame has 8 bits, so 0x1234 shows there as its high byte, 0x12.
    const Own expected[] = {
        {4, 2, frame::PixelLayout::grey8, 100, 100},
        {3, 1, frame::PixelLayout::grey16, 0x1234, 0x12},
        {640, 480, frame::PixelLayout::grey8, 200, 200},
    };
    // Four frames from three pictures: frame 3 has to start over with a1.pgm.
    for (std::uint64_t frame = 0; frame < 4; ++frame) {
        base::Result<Own> own = own_of(*folder, frame);
        ASSERT_TRUE(own) << own.error().reason;
        EXPECT_EQ(*own, expected[frame % 3]) << "frame " << frame;
    }
    // Frame 4 is 4 % 3 = 1, the picture just removed. It was read well as frame 1, so the error
    // shows that it is read from disk again.
    std::filesystem::remove(dir.path() / "a2.pgm");
    base::Result<Own> gone = own_of(*folder, 4);
    ASSERT_FALSE(gone);
    EXPECT_NE(gone.error().reason.find("a2.pgm"), std::string::npos) << gone.error().reason;

    auto card_only = opened(dir.str(), false);
    ASSERT_TRUE(card_only);
    base::Result<Own> none = own_of(*card_only, 0);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->width, 0) << "opened for the card's frame alone, it keeps nothing else";
}

TEST(OwnPictures, AStillPictureAndAVideoGiveTheirOwnBesideTheCardsFrame)
{
    TempDir dir;
    write(dir.path() / "still.pgm", pgm(9, 5, 0x1234, true));
    write(dir.path() / "clip.pgm", pgm(16, 8, 10) + pgm(16, 8, 20) + pgm(16, 8, 30));
    auto still = opened((dir.path() / "still.pgm").string(), true);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->native_layouts(), frame::Layouts{frame::PixelLayout::grey16});
    // A still has the same picture at every frame number tried.
    for (std::uint64_t frame = 0; frame < 2; ++frame) {
        base::Result<Own> own = own_of(*still, frame);
        ASSERT_TRUE(own) << own.error().reason;
        EXPECT_EQ(*own, (Own{9, 5, frame::PixelLayout::grey16, 0x1234, 0x12}));
    }
    auto clip = opened((dir.path() / "clip.pgm").string(), true);
    ASSERT_TRUE(clip);
    for (std::uint64_t frame = 0; frame < 5; ++frame) {
        base::Result<Own> own = own_of(*clip, frame);
        ASSERT_TRUE(own) << own.error().reason;
        // Frames 0 to 4 expect 10, 20, 30, 10, 20: the clip starts over after its third picture.
        const unsigned level = 10 * (frame % 3 + 1);
        EXPECT_EQ(*own, (Own{16, 8, frame::PixelLayout::grey8, level, static_cast<int>(level)})) << "frame " << frame;
    }
}

}  // namespace
