#include "host/window/sdl_window.hpp"

#include "host/window/x11_title.hpp"

namespace host::window {

bool SdlWindow::open(const Setup& setup, std::string& error)
{
    // Mapped only once its title is right, so that no window manager shows another one.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(setup.title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, setup.width, setup.height,
                               flags);
    if (window_ != nullptr) {
        // The software renderer draws the same pixels everywhere, which a preview checked
        // pixel for pixel needs, and is plenty for a picture this small.
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ != nullptr) {
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     setup.texture_width, setup.texture_height);
    }
    if (texture_ == nullptr) {
        error = SDL_GetError();
        close();
        return false;
    }
    SDL_SetTextureScaleMode(texture_, setup.scaling);
    set_utf8_title(window_, setup.title);
    if (!setup.hidden) {
        SDL_ShowWindow(window_);
    }
    id_ = SDL_GetWindowID(window_);
    texture_width_ = setup.texture_width;
    return true;
}

void SdlWindow::set_title(const char* title)
{
    SDL_SetWindowTitle(window_, title);
    set_utf8_title(window_, title);
}

void SdlWindow::close()
{
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    id_ = 0;
}

void SdlWindow::draw(std::span<const std::uint32_t> pixels, Area area)
{
    SDL_UpdateTexture(texture_, nullptr, pixels.data(), texture_width_ * static_cast<int>(sizeof(std::uint32_t)));
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect to{area.x, area.y, area.width, area.height};
    SDL_RenderCopy(renderer_, texture_, nullptr, &to);
    SDL_RenderPresent(renderer_);
}

}  // namespace host::window
