// The sixel encoder byte for byte against the encoder as first written (one full scan of
// every colour in every band), on pictures whose colours start and end anywhere in a band.
#include <gtest/gtest.h>
#include <random>

#include "host/terminal/pictures/sixel_encoder.hpp"
#include "sixel_oracle.hpp"

namespace {

using machine::Vga;

struct Picture {
    const char* name;
    void (*draw)(std::uint8_t* pixels, std::mt19937& rng);
};

const Picture kPictures[] = {
    {"noise", [](std::uint8_t* p, std::mt19937& rng) { std::generate_n(p, Vga::kPixels, [&] { return rng(); }); }},
    {"flat", [](std::uint8_t* p, std::mt19937&) { std::fill_n(p, Vga::kPixels, std::uint8_t{7}); }},
    {"few_colours_in_patches",
     [](std::uint8_t* p, std::mt19937& rng) {
         // Colours that appear in one stretch of a row only: first and last columns vary.
         std::fill_n(p, Vga::kPixels, std::uint8_t{0});
         for (int patch = 0; patch < 400; ++patch) {
             int x = static_cast<int>(rng() % Vga::kWidth);
             int y = static_cast<int>(rng() % Vga::kHeight);
             int w = 1 + static_cast<int>(rng() % 40);
             auto c = static_cast<std::uint8_t>(rng() % 16);
             for (int k = x; k < std::min(Vga::kWidth, x + w); ++k) {
                 p[static_cast<std::size_t>(y) * Vga::kWidth + k] = c;
             }
         }
     }},
    {"edges_only",
     [](std::uint8_t* p, std::mt19937&) {
         // A colour only in the first column, another only in the last.
         std::fill_n(p, Vga::kPixels, std::uint8_t{1});
         for (int y = 0; y < Vga::kHeight; ++y) {
             p[static_cast<std::size_t>(y) * Vga::kWidth] = 2;
             p[static_cast<std::size_t>(y) * Vga::kWidth + Vga::kWidth - 1] = 3;
         }
     }},
    {"grey_ramp",
     [](std::uint8_t* p, std::mt19937&) {
         for (std::size_t i = 0; i < Vga::kPixels; ++i) {
             p[i] = static_cast<std::uint8_t>((i % Vga::kWidth) * 255 / (Vga::kWidth - 1));
         }
     }},
};

TEST(SixelEncoder, BytesAreThoseOfTheFullScanAtEverySize)
{
    machine::PortBus bus;
    Vga vga;
    vga.attach(bus);
    std::mt19937 rng(5);
    // A palette with components across 0-63, and one past 63 (its low 6 bits count).
    bus.out(Vga::kDacWriteIndex, 0);
    for (int n = 0; n < 256 * 3; ++n) {
        bus.out(Vga::kDacData, static_cast<std::uint8_t>(n == 5 ? 70 : (n * 7) % 64));
    }
    vga.set_mode(machine::VideoMode::graphics13);
    struct Size {
        int width;
        int height;
    };
    for (const Picture& picture : kPictures) {
        picture.draw(vga.framebuffer(), rng);
        for (Size size :
             {Size{320, 200}, Size{640, 400}, Size{1, 1}, Size{7, 5}, Size{320, 13}, Size{97, 203}, Size{1280, 600}}) {
            ASSERT_EQ(host::terminal::encode_sixel(vga, size.width, size.height),
                      sixel_oracle::reference_sixel(vga, size.width, size.height))
                << picture.name << " at " << size.width << " x " << size.height;
        }
    }
}

// A 3 x 7 picture spelled out: two bands, colours beginning after the first column and
// ending before the last, so that both '?' runs appear.
TEST(SixelEncoder, ASmallPictureByHand)
{
    machine::PortBus bus;
    Vga vga;
    vga.attach(bus);
    vga.set_mode(machine::VideoMode::graphics13);
    bus.out(Vga::kDacWriteIndex, 1);
    for (std::uint8_t component : {63, 0, 0, 0, 63, 0}) {
        bus.out(Vga::kDacData, component);
    }
    // Scaled to 3 x 7 by nearest neighbour: columns 0, 106, 213; rows 0, 28, 57, ..., 171.
    std::uint8_t* p = vga.framebuffer();
    std::fill_n(p, Vga::kPixels, std::uint8_t{0});
    p[106] = 1;                             // row 0, middle column: colour 1
    p[std::size_t{171} * Vga::kWidth] = 2;  // row 6 (the second band), first column: colour 2
    EXPECT_EQ(host::terminal::encode_sixel(vga, 3, 7), "\033P0;1;0q\"1;1;3;7"
                                                       "#0;2;0;0;0#1;2;100;0;0#2;2;0;100;0"
                                                       "#0~}~$#1?@?-"
                                                       "#0?@@$#2@?"
                                                       "?-"
                                                       "\033\\");
}

}  // namespace
