/*
 * Hands the picture from the program's thread to the window's and draws it there. Posting
 * overwrites a single locked slot; update() takes the newest content, shows or hides the window to
 * match, then maps palette indices to colours and presents them. update() does nothing until
 * open() has succeeded.
 */
#include "host/window/preview_window.hpp"

#include <algorithm>

#include "host/window/window_geometry.hpp"

namespace host::window {

void PreviewMailbox::post(const machine::Vga& vga)
{
    // take() copies under the same lock, so pixels never arrive with another post's palette. A
    // picture not yet taken is overwritten: a slow window skips pictures instead of queueing them.
    std::lock_guard lock(mutex_);
    latest_.pixels = vga.pixels();
    latest_.dac = vga.dac();
    latest_.visible = true;
    fresh_ = true;
}

void PreviewMailbox::post_hidden()
{
    std::lock_guard lock(mutex_);
    latest_.visible = false;
    fresh_ = true;
}

bool PreviewMailbox::take(PreviewPicture& out)
{
    std::lock_guard lock(mutex_);
    if (!fresh_) {
        return false;
    }
    out = latest_;
    fresh_ = false;
    return true;
}

std::uint32_t dac_to_argb(const machine::Vga::DacEntry& entry)
{
    auto eight = [](std::uint8_t six) { return static_cast<std::uint32_t>(machine::dac_to_8bit(six)); };
    return 0xFF000000U | eight(entry[0]) << 16 | eight(entry[1]) << 8 | eight(entry[2]);
}

bool PreviewWindow::open(std::string& error)
{
    SDL_Rect room{0, 0, 1280, 1024};
    SDL_GetDisplayUsableBounds(0, &room);
    // Three quarters of the desktop at most, so that the terminal stays in view beside it.
    SdlWindow::Setup setup{};
    const std::string title(text::tr(kPreviewTitle));
    setup.title = title.c_str();
    setup.texture_width = machine::Vga::kWidth;
    setup.texture_height = machine::Vga::kHeight;
    // For 320 x 200 pixels in a 1280 x 1024 room, 960 x 768 is allowed: the scale is 3 and the
    // window 960 x 600.
    setup.width =
        machine::Vga::kWidth * whole_scale(machine::Vga::kWidth, machine::Vga::kHeight, room.w * 3 / 4, room.h * 3 / 4);
    setup.height = setup.width / machine::Vga::kWidth * machine::Vga::kHeight;
    setup.hidden = true;
    setup.scaling = SDL_ScaleModeNearest;
    return window_.open(setup, error);
}

void PreviewWindow::hide()
{
    window_.hide();
    shown_ = false;
}

void PreviewWindow::update()
{
    if (!window_.is_open()) {
        return;
    }
    // Kept in picture_, so a redraw with no new post can draw the last one again.
    bool fresh = mailbox_.take(picture_);
    if (!fresh && !stale_) {
        return;
    }
    stale_ = false;
    if (!picture_.visible) {
        if (shown_) {
            hide();
        }
        return;
    }
    if (!shown_) {
        window_.show();
        shown_ = true;
    }
    // Converting the palette once leaves one lookup per pixel, and an 8-bit index cannot leave the
    // 256 entries.
    std::array<std::uint32_t, 256> colours{};
    std::transform(picture_.dac.begin(), picture_.dac.end(), colours.begin(), dac_to_argb);
    std::transform(picture_.pixels.begin(), picture_.pixels.end(), pixels_.begin(),
                   [&](std::uint8_t index) { return colours[index]; });
    window_.present(pixels_, [](int width, int height) {
        return whole_scale_area(machine::Vga::kWidth, machine::Vga::kHeight, width, height);
    });
}

}  // namespace host::window
