// One SDL window with its renderer and a streaming texture of a fixed size, freed together.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <span>
#include <string>

#include "host/window/window_geometry.hpp"

namespace host::window {

class SdlWindow {
public:
    struct Setup {
        const char* title;
        int width;
        int height;
        int texture_width;
        int texture_height;
        bool hidden;
        SDL_ScaleMode scaling;
    };

    // Call on the thread that owns SDL. `error` gets SDL's reason when it fails.
    bool open(const Setup& setup, std::string& error);
    void close();
    bool is_open() const { return window_ != nullptr; }
    std::uint32_t id() const { return id_; }

    void set_title(const char* title);
    void show() { SDL_ShowWindow(window_); }
    void hide() { SDL_HideWindow(window_); }
    // Draws pixels (0xAARRGGBB, texture_width per row) into `area(window size)`, black around.
    template <typename AreaOf> void present(std::span<const std::uint32_t> pixels, AreaOf area)
    {
        int width = 0;
        int height = 0;
        SDL_GetRendererOutputSize(renderer_, &width, &height);
        draw(pixels, area(width, height));
    }

    SdlWindow() = default;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;
    ~SdlWindow() { close(); }

private:
    void draw(std::span<const std::uint32_t> pixels, Area area);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::uint32_t id_ = 0;
    int texture_width_ = 0;
};

}  // namespace host::window
