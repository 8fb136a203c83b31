// The VGA adapter: text mode 3 with its screen memory, graphics mode 13h with its
// 64,000-byte framebuffer, and the DAC behind ports 0x3C8 (write index) and 0x3C9 (data).
#pragma once

#include <array>
#include <cstdint>

#include "machine/bus/port_bus.hpp"
#include "machine/vga/text_screen.hpp"

namespace machine {

enum class VideoMode : std::uint8_t { text3 = 0x03, graphics13 = 0x13 };

class Vga final : public PortDevice {
public:
    static constexpr std::uint16_t kDacWriteIndex = 0x3C8;
    static constexpr std::uint16_t kDacData = 0x3C9;
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;

    // One palette entry: red, green, blue, 6 bits each.
    using DacEntry = std::array<std::uint8_t, 3>;

    // The BIOS set-mode service (int 10h, ah = 0): switches and clears the new mode's memory.
    void set_mode(VideoMode mode);
    VideoMode mode() const { return mode_; }

    TextScreen& text() { return text_; }
    const TextScreen& text() const { return text_; }

    std::uint8_t* framebuffer() { return framebuffer_.data(); }
    static constexpr std::size_t kPixels = static_cast<std::size_t>(kWidth) * kHeight;
    const std::array<std::uint8_t, kPixels>& pixels() const { return framebuffer_; }
    const std::array<DacEntry, 256>& dac() const { return dac_; }

    // Puts the DAC's ports on the bus.
    void attach(PortBus& bus);

    std::uint8_t in(std::uint16_t port) override;
    void out(std::uint16_t port, std::uint8_t value) override;

private:
    VideoMode mode_ = VideoMode::text3;
    TextScreen text_;
    std::array<std::uint8_t, kPixels> framebuffer_{};
    std::array<DacEntry, 256> dac_{};
    std::uint8_t write_index_ = 0;
    std::uint8_t component_ = 0;  // 0 red, 1 green, 2 blue
};

// Colour of a 6-bit DAC component on 8 bits: the one mapping used everywhere a DAC
// colour is shown (terminal pictures, the preview window).
inline std::uint8_t dac_to_8bit(std::uint8_t component)
{
    return static_cast<std::uint8_t>((component * 255 + 31) / 63);
}

}  // namespace machine
