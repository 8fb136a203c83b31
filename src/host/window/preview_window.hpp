// The preview in a window: the mode-13h picture through the DAC, pixel for pixel at a whole
// scale. The program's thread leaves a copy of the adapter in a mailbox; the window's
// thread takes it and draws it.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/window/sdl_window.hpp"
#include "machine/vga/vga.hpp"
#include "text/translate.hpp"

namespace host::window {

// Says what ends the preview: the terminal shows the text screen meanwhile, with no prompt.
inline constexpr std::string_view kPreviewTitle = text::N_("framegrab — visualisation — une touche pour terminer");

// The adapter's pixels and palette as they were when posted, and whether to show them.
struct PreviewPicture {
    std::array<std::uint8_t, machine::Vga::kPixels> pixels{};
    std::array<machine::Vga::DacEntry, 256> dac{};
    bool visible = false;
};

class PreviewMailbox {
public:
    void post(const machine::Vga& vga);
    void post_hidden();
    // Copies the latest picture into `out` when it is newer than what the taker has.
    bool take(PreviewPicture& out);

private:
    std::mutex mutex_;
    PreviewPicture latest_;
    bool fresh_ = false;
};

// Each 6-bit DAC component as 8 bits, the one mapping the program uses everywhere.
std::uint32_t dac_to_argb(const machine::Vga::DacEntry& entry);

class PreviewWindow {
public:
    explicit PreviewWindow(PreviewMailbox& mailbox) : mailbox_(mailbox), pixels_(machine::Vga::kPixels) {}

    // Opens it hidden, at the largest whole scale that leaves room on the desktop.
    bool open(std::string& error);
    // The operator closed it: it hides until the next picture.
    void hide();
    bool is_open() const { return window_.is_open(); }
    std::uint32_t window_id() const { return window_.id(); }

    void update();
    void redraw_next() { stale_ = true; }

private:
    PreviewMailbox& mailbox_;
    SdlWindow window_;
    PreviewPicture picture_;
    std::vector<std::uint32_t> pixels_;
    bool shown_ = false;
    bool stale_ = false;
};

}  // namespace host::window
