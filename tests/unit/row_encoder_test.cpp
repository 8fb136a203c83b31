// Every row encoder path this processor can run, file by file against the step-by-step
// rule: random, noisy and camera-like frames, every stretch length from 1 to 1,024 at every
// alignment, values at and above 0xC0, and stretches against the row ends.
#include <cmath>
#include <gtest/gtest.h>

#include "pcx/pcx_file_buffer.hpp"
#include "pcx/row_encoder.hpp"
#include "pcx_oracle.hpp"
#include "pcx_test_support.hpp"

namespace pcx {
void PrintTo(RowEncoder path, std::ostream* os)
{
    *os << name_of(path);
}
}  // namespace pcx

namespace {

using Bytes = std::vector<std::uint8_t>;

// The values where the rule changes: the top two bits set or not, and the extremes.
constexpr std::uint8_t kEdgeValues[] = {0x00, 0x01, 0x3F, 0x7F, 0xBF, 0xC0, 0xC1, 0xFE, 0xFF};

// The frame as one 131,072-byte picture: imagehi's rows, then imagelow's.
struct Picture {
    Bytes bytes = Bytes(2 * frame::kHalfBytes);
    frame::Frame frame() const
    {
        frame::Frame f;
        std::copy_n(bytes.begin(), frame::kHalfBytes, f.imagehi.begin());
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(frame::kHalfBytes), frame::kHalfBytes,
                    f.imagelow.begin());
        return f;
    }
};

// A smooth gradient with mild noise, as a camera sees a lit scene: mostly short stretches.
frame::Frame camera_like_frame(unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.5);
    Picture p;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) {
            double level = 30.0 + x * 180.0 / 512.0 + 30.0 * std::sin(y / 23.0) + noise(rng);
            p.bytes[static_cast<std::size_t>(y) * 512 + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(std::clamp(level, 0.0, 255.0));
        }
    }
    return p.frame();
}

// Stretches of random length of edge and random values.
frame::Frame stretches_frame(unsigned seed)
{
    std::mt19937 rng(seed);
    Picture p;
    for (std::size_t i = 0; i < p.bytes.size();) {
        const std::size_t length = 1 + rng() % (rng() % 3 == 0 ? 300 : 4);
        const auto value =
            rng() % 2 != 0 ? kEdgeValues[rng() % std::size(kEdgeValues)] : static_cast<std::uint8_t>(rng());
        for (std::size_t k = 0; k < length && i < p.bytes.size(); ++k) {
            p.bytes[i++] = value;
        }
    }
    return p.frame();
}

class RowEncoderPath : public testing::TestWithParam<pcx::RowEncoder> {
protected:
    void expect_same_file(const frame::Frame& frame, const std::string& what)
    {
        std::span<const std::uint8_t> file = buffer.encode(frame.low(), frame.hi());
        Bytes expected = pcx_oracle::reference_file(frame);
        ASSERT_EQ(file.size(), expected.size()) << what;
        auto differ = std::mismatch(file.begin(), file.end(), expected.begin());
        ASSERT_TRUE(differ.first == file.end())
            << what << ": first difference at byte " << (differ.first - file.begin());
    }
    pcx::PcxFileBuffer buffer = pcx::PcxFileBuffer::using_path(GetParam()).value();
};

TEST_P(RowEncoderPath, RandomNoisyAndCameraLikeFramesAreTheRulesBytes)
{
    for (unsigned seed = 1; seed <= 3; ++seed) {
        expect_same_file(random_frame(seed), "noise " + std::to_string(seed));
        expect_same_file(camera_like_frame(seed), "camera-like " + std::to_string(seed));
    }
    for (unsigned seed = 1; seed <= 40; ++seed) {
        expect_same_file(stretches_frame(seed), "stretches " + std::to_string(seed));
    }
    expect_same_file(structured_frame(), "structured");
    for (std::uint8_t v : kEdgeValues) {
        Picture flat;
        std::fill(flat.bytes.begin(), flat.bytes.end(), v);
        expect_same_file(flat.frame(), "flat " + std::to_string(v));
    }
}

// A stretch of each length from 1 to 1,024 starting at each offset within 64 bytes (the
// widest block any path works on), between neighbours that differ from it, value by value.
TEST_P(RowEncoderPath, EveryStretchLengthAtEveryAlignment)
{
    std::mt19937 rng(99);
    constexpr int kLongest = 1024;
    for (int alignment = 0; alignment < 64; ++alignment) {
        Picture p;
        std::size_t at = 0;
        int length = 1;
        int frames = 0;
        while (length <= kLongest) {
            std::size_t start = (at + 63) / 64 * 64 + static_cast<std::size_t>(alignment);
            if (start + static_cast<std::size_t>(length) + 1 > p.bytes.size()) {
                expect_same_file(p.frame(),
                                 "alignment " + std::to_string(alignment) + ", frame " + std::to_string(frames++));
                p = Picture{};
                at = 0;
                continue;
            }
            const std::uint8_t value = kEdgeValues[static_cast<std::size_t>(length) % std::size(kEdgeValues)];
            // Neighbours: random bytes, never equal to the stretch's value next to it.
            for (std::size_t i = at; i < start; ++i) {
                auto b = static_cast<std::uint8_t>(rng());
                p.bytes[i] = b == value ? static_cast<std::uint8_t>(b + 1) : b;
            }
            std::fill_n(p.bytes.begin() + static_cast<std::ptrdiff_t>(start), length, value);
            at = start + static_cast<std::size_t>(length);
            p.bytes[at] = static_cast<std::uint8_t>(value ^ 0x80);
            ++at;
            ++length;
        }
        expect_same_file(p.frame(), "alignment " + std::to_string(alignment) + ", last frame");
    }
}

// Row r splits at column r (imagehi) or 256 + r (imagelow): a stretch that ends on the row's
// end and one that starts at its start, of every length, on both sides of 0xC0.
TEST_P(RowEncoderPath, StretchesMeetTheRowEnds)
{
    for (std::uint8_t left : {std::uint8_t{0xBF}, std::uint8_t{0xC3}}) {
        Picture p;
        for (int y = 0; y < 256; ++y) {
            const int split = y < 128 ? y : 256 + (y - 128) * 2;
            for (int x = 0; x < 512; ++x) {
                p.bytes[static_cast<std::size_t>(y) * 512 + static_cast<std::size_t>(x)] =
                    x < split ? left : static_cast<std::uint8_t>(0xC0 + y % 2);
            }
        }
        expect_same_file(p.frame(), "left " + std::to_string(left));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Here, RowEncoderPath,
    testing::ValuesIn(std::vector<pcx::RowEncoder>(pcx::row_encoders_here().begin(), pcx::row_encoders_here().end())),
    [](const testing::TestParamInfo<pcx::RowEncoder>& info) { return std::string(pcx::name_of(info.param)); });

TEST(RowEncoders, TheProcessorCheckPicksTheWidestPathItHas)
{
    auto here = pcx::row_encoders_here();
    ASSERT_FALSE(here.empty());
    EXPECT_EQ(here.front(), pcx::RowEncoder::scalar);
    EXPECT_EQ(pcx::fastest_row_encoder(), here.back());
#if defined(__x86_64__)
    EXPECT_NE(std::find(here.begin(), here.end(), pcx::RowEncoder::sse2), here.end()) << "every x86-64 has SSE2";
    __builtin_cpu_init();
    EXPECT_EQ(pcx::fastest_row_encoder() == pcx::RowEncoder::avx2, __builtin_cpu_supports("avx2") != 0);
#endif
    EXPECT_FALSE(pcx::PcxFileBuffer::using_path(static_cast<pcx::RowEncoder>(7)).has_value());
}

}  // namespace
