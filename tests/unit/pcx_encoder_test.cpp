// The run-length encoder byte for byte, its failure rule, and the file around the rows.
#include <gtest/gtest.h>

#include "frame_encoder.hpp"
#include "pcx/encoder.hpp"
#include "pcx/pcx_any_size.hpp"
#include "pcx/pcx_layout.hpp"
#include "pcx/pcx_reader.hpp"
#include "pcx_oracle.hpp"
#include "pcx_test_support.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes repeat(std::size_t n, std::uint8_t v)
{
    return Bytes(n, v);  // NOLINT(modernize-return-braced-init-list) braces would make {n, v}
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// The count is the byte as it stands in the file, its two top bits set: 0xFF is 0xC0 + 63, the
// longest run. Eight such pairs cover 504 pixels of a 512 line, and {0xC8, v} the last 8.
Bytes pairs(int n, std::uint8_t count, std::uint8_t v)
{
    Bytes out;
    for (int i = 0; i < n; ++i) {
        out.insert(out.end(), {count, v});
    }
    return out;
}

struct LineCase {
    const char* name;
    Bytes input;
    Bytes encoded;
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside LineCase; a failure
// then prints the case's name instead of a dump of its bytes.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

Bytes distinct_below_c0()
{
    Bytes row(512);
    for (int i = 0; i < 512; ++i) {
        // Values run 0 to 0xBF and start over, so no two neighbours are equal and none needs a
        // count byte: the encoded line is the line itself.
        row[i] = static_cast<std::uint8_t>(i % 0xC0);
    }
    return row;
}

Bytes distinct_from_c0()
{
    Bytes row(512);
    for (int i = 0; i < 512; ++i) {
        // Values run 0xC0 to 0xFF and start over. No two neighbours are equal, yet each has the
        // two top bits that mark a count, so each must be written behind a count of 1.
        row[i] = static_cast<std::uint8_t>(0xC0 + i % 64);
    }
    return row;
}

// Two bytes for every pixel, 1024 for a line of 512: the longest an encoded line of that width can
// get.
Bytes worst_case_encoding()
{
    Bytes out;
    for (std::uint8_t b : distinct_from_c0()) {
        out.insert(out.end(), {0xC1, b});
    }
    return out;
}

class EncLine : public testing::TestWithParam<LineCase> {};

TEST_P(EncLine, WritesExactlyTheseBytes)
{
    const LineCase& c = GetParam();
    VectorOut out;
    std::int16_t written = pcx::encLine(c.input.data(), static_cast<int>(c.input.size()), out);
    EXPECT_EQ(out.bytes, c.encoded);
    // The return value counts bytes written, not pixels read, and is checked apart from the bytes
    // because callers add it up.
    EXPECT_EQ(written, static_cast<std::int16_t>(c.encoded.size()));
}

// The cases sit on the rule's edges. A run ends at 63, so 64 fives give {0xFF, 5} and a lone 5,
// which is below 0xC0 and needs no count. A run of 126 is two full pairs with nothing left over,
// and no empty run may follow them. 0xBF is the last value that can stand alone; 0xC5 by itself
// becomes {0xC1, 0xC5}.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncLine,
    testing::Values(LineCase{"flat_512_x10", repeat(512, 0x10), concat({pairs(8, 0xFF, 0x10), {0xC8, 0x10}})},
                    LineCase{"run_of_64", repeat(64, 0x05), {0xFF, 0x05, 0x05}},
                    LineCase{"lone_c5", {0x01, 0xC5, 0x02}, {0x01, 0xC1, 0xC5, 0x02}},
                    LineCase{"lone_bf", {0x01, 0xBF, 0x02}, {0x01, 0xBF, 0x02}},
                    LineCase{"pair_below_c0", {0x05, 0x05}, {0xC2, 0x05}},
                    LineCase{"run_of_126", repeat(126, 0x33), {0xFF, 0x33, 0xFF, 0x33}},
                    LineCase{"run_of_127", repeat(127, 0x33), {0xFF, 0x33, 0xFF, 0x33, 0x33}},
                    LineCase{"flat_512_xff", repeat(512, 0xFF), concat({pairs(8, 0xFF, 0xFF), {0xC8, 0xFF}})},
                    LineCase{"distinct_below_c0", distinct_below_c0(), distinct_below_c0()},
                    LineCase{"worst_case_1024", distinct_from_c0(), worst_case_encoding()},
                    LineCase{"single_byte", {0xC0}, {0xC1, 0xC0}},
                    LineCase{"run_of_63_then_other", concat({repeat(63, 7), {8}}), {0xFF, 7, 8}}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(EncPut, ZeroCountWritesNothing)
{
    VectorOut out;
    // Zero here means nothing to write, while for a count above zero the same result means
    // failure. A caller must therefore not pass an empty run and take 0 for an error.
    EXPECT_EQ(pcx::encput(0x41, 0, out), 0);
    EXPECT_TRUE(out.bytes.empty());
    EXPECT_EQ(pcx::encput(0x41, 1, out), 1);
    EXPECT_EQ(pcx::encput(0xC0, 1, out), 2);
    EXPECT_EQ(pcx::encput(0x41, 63, out), 2);
    // One stream took all the calls: nothing, a bare 0x41, 0xC0 behind its count, then 63 times
    // 0x41 as one pair.
    EXPECT_EQ(out.bytes, (Bytes{0x41, 0xC1, 0xC0, 0xFF, 0x41}));
}

TEST(EncLineFailure, ReturnsZeroAndWritesNothingMoreAfterTheFailure)
{
    std::vector<Bytes> lines = {repeat(512, 0x10), distinct_from_c0(), distinct_below_c0(), structured_frame().imagehi};
    // Only the first row of the half is kept, a ramp in runs of 2; the loop below encodes 512
    // bytes of each line.
    lines.back().resize(512);
    for (const Bytes& line : lines) {
        VectorOut whole;
        const auto full = static_cast<std::size_t>(pcx::encLine(line.data(), 512, whole));
        // Every capacity short of the full length is tried, so the failure falls once on each
        // byte, count bytes and values alike.
        for (std::size_t capacity = 0; capacity < full; ++capacity) {
            FailingOut out(capacity);
            EXPECT_EQ(pcx::encLine(line.data(), 512, out), 0) << "capacity " << capacity;
            EXPECT_EQ(out.puts_after_failure, 0) << "capacity " << capacity;
            // What went out before the failure stays out and must be the start of the whole
            // encoding.
            EXPECT_EQ(out.bytes, Bytes(whole.bytes.begin(), whole.bytes.begin() + capacity));
        }
        // With room for exactly the full length the encoder must succeed: the stream fails only
        // when one byte more is put.
        FailingOut enough(full);
        EXPECT_EQ(static_cast<std::size_t>(pcx::encLine(line.data(), 512, enough)), full);
    }
}

TEST(EncPutFailure, AFailedCountByteStopsTheRun)
{
    FailingOut out(0);
    EXPECT_EQ(pcx::encput(0xC5, 1, out), 0);
    EXPECT_EQ(out.puts_after_failure, 0);
    // The count byte fits and the value does not. The result is still 0, although one byte has
    // gone out, so 0 does not mean that the stream is untouched.
    FailingOut one(1);
    EXPECT_EQ(pcx::encput(0xC5, 1, one), 0);
    EXPECT_EQ(one.bytes, Bytes{0xC1});
}

TEST(PcxFile, IsHeaderRowsMarkerAndGreyPalette)
{
    for (const frame::Frame& frame : {structured_frame(), random_frame(1), frame::Frame{}}) {
        VectorOut file;
        test_support::encode_frame(file, frame.low(), frame.hi());
        std::size_t rows = 0;
        for (int r = 0; r < 256; ++r) {
            VectorOut row;
            // The picture's top 128 rows come from imagehi and the rest from imagelow, though
            // encode_frame takes low first. Each row is encoded alone, as no run may cross into
            // the next.
            const auto& half = r < 128 ? frame.imagehi : frame.imagelow;
            rows += static_cast<std::size_t>(
                pcx::encLine(half.data() + static_cast<std::ptrdiff_t>(r % 128) * 512, 512, row));
        }
        // Header, rows, one marker byte and 256 palette entries of 3 bytes. The marker is
        // therefore found 769 bytes from the end, however long the rows came out.
        ASSERT_EQ(file.bytes.size(), 128 + rows + 1 + 768);
        EXPECT_TRUE(std::equal(pcx::kHeader.begin(), pcx::kHeader.end(), file.bytes.begin()));
        auto tail = file.bytes.end() - 769;
        EXPECT_EQ(tail[0], 0x0C);
        for (int n = 0; n < 256; ++n) {
            for (int c = 0; c < 3; ++c) {
                // Entry n is (n, n, n), which makes a pixel's index its grey level too.
                ASSERT_EQ(tail[1 + n * 3 + c], n);
            }
        }
    }
}

TEST(PcxFile, HeaderFieldsAreTheFixedOnes)
{
    const auto& h = pcx::kHeader;
    Bytes expected(128, 0);
    // The largest coordinates are inclusive and low byte first: 0xFF, 0x01 is 511 for a width of
    // 512, and 0xFF, 0x00 is 255 for a height of 256.
    Bytes fields = {10, 5, 1, 8, 0, 0, 0, 0, 0xFF, 0x01, 0xFF, 0x00, 72, 0, 72, 0};
    std::copy(fields.begin(), fields.end(), expected.begin());
    expected[65] = 1;
    // Bytes per line, low byte first: 0x0200 is 512. Bytes not set here are expected to be 0.
    expected[66] = 0x00;
    expected[67] = 0x02;
    expected[68] = 2;
    expected[96] = 4;
    EXPECT_EQ(Bytes(h.begin(), h.end()), expected);
}

TEST(PcxRoundTrip, FramesComeBackExactly)
{
    for (const frame::Frame& frame : {structured_frame(), random_frame(7), random_frame(8), frame::Frame{}}) {
        VectorOut file;
        test_support::encode_frame(file, frame.low(), frame.hi());
        pcx::PcxDecoded decoded = pcx::decode_pcx(file.bytes);
        ASSERT_EQ(decoded.error, pcx::PcxError::none) << pcx::describe(decoded.error);
        ASSERT_EQ(decoded.image.width, 512);
        ASSERT_EQ(decoded.image.height, 256);
        Bytes expected = frame.imagehi;
        expected.insert(expected.end(), frame.imagelow.begin(), frame.imagelow.end());
        EXPECT_EQ(decoded.image.pixels, expected);
    }
}

// A picture of another size goes through the line-by-line encoder: at the card's size it
// writes what the card's row encoders write, and an odd width is padded to an even line
// whose extra byte no reader shows.
TEST(PcxAnySize, WritesTheCardsFileAtTheCardsSizeAndPadsOddWidths)
{
    for (const frame::Frame& frame : {structured_frame(), random_frame(9)}) {
        VectorOut card;
        test_support::encode_frame(card, frame.low(), frame.hi());
        pcx::PcxAnySize any;
        // The spans go in picture order, top half first, the reverse of encode_frame's arguments.
        const std::array<std::span<const std::uint8_t>, 2> rows{frame.hi(), frame.low()};
        base::Result<std::span<const std::uint8_t>> file = any.encode(512, 256, rows);
        ASSERT_TRUE(file) << file.error().reason;
        EXPECT_EQ(Bytes(file->begin(), file->end()), card.bytes);
    }
    // The first line ends in two zeros and the second begins with one, so a run carried over the
    // line's end would show. 0xC1 twice checks a run of values that look like counts.
    const Bytes odd = {0xC1, 0xC1, 7, 0, 0, 0, 255, 1, 2, 3, 4, 5, 6, 7, 8};  // 5 x 3
    pcx::PcxAnySize any;
    const std::array<std::span<const std::uint8_t>, 1> rows{odd};
    base::Result<std::span<const std::uint8_t>> file = any.encode(5, 3, rows);
    ASSERT_TRUE(file) << file.error().reason;
    // Five pixels are padded to 6 bytes; the field's low byte is enough to hold that.
    EXPECT_EQ((*file)[pcx::header::kBytesPerLine], 6);
    pcx::PcxDecoded decoded = pcx::decode_pcx(*file);
    ASSERT_EQ(decoded.error, pcx::PcxError::none) << pcx::describe(decoded.error);
    EXPECT_EQ(decoded.image.width, 5);
    EXPECT_EQ(decoded.image.pixels, odd);
    // Four lines of 5 need 20 bytes and the rows hold 15.
    EXPECT_FALSE(any.encode(5, 4, rows)) << "rows that do not add up to the picture";
}

}  // namespace

namespace {

TEST(EncLineOracle, MatchesTheStepByStepRuleOnRandomLinesAndFailures)
{
    // The seed is fixed, so a failing trial comes back when the same build is run again.
    std::mt19937 rng(42);
    for (int trial = 0; trial < 3000; ++trial) {
        int len = 1 + static_cast<int>(rng() % 600);
        Bytes line(static_cast<std::size_t>(len));
        // Stretches of random length (1 to 200) of a few values, around 0xC0 and 0x3F.
        const std::uint8_t values[] = {0x00, 0x3F, 0xBF, 0xC0, 0xC1, 0xFF, 0x10};
        // The inner loop moves i on, and its own check of i cuts the last stretch at the line's
        // end.
        for (int i = 0; i < len;) {
            // About half the stretches are 1 to 3 long and the others up to 200, so short runs and
            // runs past 63 both occur. Neighbouring stretches may draw the same value and join
            // into one run.
            int stretch = 1 + static_cast<int>(rng() % (rng() % 2 != 0 ? 3 : 200));
            std::uint8_t v = values[rng() % 7];
            for (int k = 0; k < stretch && i < len; ++k) {
                line[static_cast<std::size_t>(i++)] = v;
            }
        }
        VectorOut expected;
        VectorOut actual;
        ASSERT_EQ(pcx::encLine(line.data(), len, actual), pcx_oracle::reference_encLine(line.data(), len, expected));
        ASSERT_EQ(actual.bytes, expected.bytes);
        // The + 1 lets the capacity reach the full length, so some trials have just enough room
        // and must succeed in both encoders.
        std::size_t capacity = rng() % (expected.bytes.size() + 1);
        FailingOut failing(capacity);
        FailingOut reference_failing(capacity);
        ASSERT_EQ(pcx::encLine(line.data(), len, failing),
                  pcx_oracle::reference_encLine(line.data(), len, reference_failing));
        ASSERT_EQ(failing.bytes, reference_failing.bytes);
        ASSERT_EQ(failing.puts_after_failure, 0);
    }
}

}  // namespace
