// A picture as its source delivered it, beside the card's frame: its own width and height,
// 8- or 16-bit grey or 8-bit RGB, so that a run can save what the camera or the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <numeric>
#include <span>
#include <vector>

namespace frame {

// How a picture's pixels are laid out, rows one after another without padding: the card's
// frame is grey8. grey16 holds each pixel as two bytes, little-endian, with the value the
// source gave (a 12-bit camera's pixels stay 0-4095); rgb24 holds red, green, blue.
enum class PixelLayout : std::uint8_t { grey8, grey16, rgb24 };

constexpr int bytes_per_pixel(PixelLayout layout)
{
    switch (layout) {
    case PixelLayout::grey16:
        return 2;
    case PixelLayout::rgb24:
        return 3;
    case PixelLayout::grey8:
        break;
    }
    return 1;
}

// A set of layouts: the ones a picture format's files can hold, or the ones a source sends.
class Layouts {
public:
    constexpr Layouts() = default;
    constexpr Layouts(std::initializer_list<PixelLayout> layouts)
        : bits_(std::accumulate(layouts.begin(), layouts.end(), std::uint32_t{0},
                                [](std::uint32_t bits, PixelLayout layout) { return bits | bit(layout); }))
    {
    }
    constexpr bool holds(PixelLayout layout) const { return (bits_ & bit(layout)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr void add(PixelLayout layout) { bits_ |= bit(layout); }
    constexpr bool operator==(const Layouts&) const = default;

private:
    static constexpr std::uint32_t bit(PixelLayout layout) { return 1U << static_cast<unsigned>(layout); }
    std::uint32_t bits_ = 0;
};

inline constexpr PixelLayout kAllLayouts[] = {PixelLayout::grey8, PixelLayout::grey16, PixelLayout::rgb24};

struct NativePicture {
    int width = 0;
    int height = 0;
    PixelLayout layout = PixelLayout::grey8;
    std::vector<std::uint8_t> bytes;  // height rows of row_bytes()

    std::size_t row_bytes() const { return static_cast<std::size_t>(width) * bytes_per_pixel(layout); }
    std::size_t size() const { return row_bytes() * static_cast<std::size_t>(height); }
    // Sized for `w` x `h` of `l`, keeping the buffer it had when that is large enough.
    void reshape(int w, int h, PixelLayout l)
    {
        width = w;
        height = h;
        layout = l;
        bytes.resize(size());
    }
    std::span<std::uint8_t> row(int y)
    {
        return {bytes.data() + row_bytes() * static_cast<std::size_t>(y), row_bytes()};
    }
    std::span<const std::uint8_t> row(int y) const
    {
        return {bytes.data() + row_bytes() * static_cast<std::size_t>(y), row_bytes()};
    }
};

// A source's picture once it is handed on: shared, never changed again, so that the card,
// the writers and the source can all hold it without copying it.
using NativeRef = std::shared_ptr<const NativePicture>;

// What a run that saves the source's own pictures asks of its source.
struct NativeWanted {
    bool bayer_raw = false;  // a Bayer camera's mosaic kept as grey, not demosaiced to RGB
};

}  // namespace frame
