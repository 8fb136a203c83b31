// Frames the benchmarks encode: flat, noisy (the worst for run-length coding), and
// camera-like (a smooth gradient with mild noise: mostly short stretches).
#pragma once

#include <algorithm>
#include <cmath>
#include <random>

#include "frame/frame.hpp"

// Each function fills both halves of a frame, imagehi and imagelow, and returns it by value. The
// random ones seed a generator of their own, so repeated calls with one seed give the same
// picture.
inline frame::Frame flat_frame()
{
    frame::Frame f;
    std::fill(f.imagehi.begin(), f.imagehi.end(), std::uint8_t{0x80});
    std::fill(f.imagelow.begin(), f.imagelow.end(), std::uint8_t{0x80});
    return f;
}

inline frame::Frame noisy_frame(unsigned seed = 1)
{
    frame::Frame f;
    std::mt19937 rng(seed);
    for (auto* half : {&f.imagehi, &f.imagelow}) {
        for (auto& b : *half) {
            b = static_cast<std::uint8_t>(rng());
        }
    }
    return f;
}

inline frame::Frame camera_like_frame(unsigned seed = 1)
{
    frame::Frame f;
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.5);
    for (int y = 0; y < 256; ++y) {
        // Row 130 goes to imagelow, starting at byte (130 % 128) * 512 = 1024.
        auto& half = y < 128 ? f.imagehi : f.imagelow;
        for (int x = 0; x < 512; ++x) {
            // Without noise the level stays between 0 and 240, so noise can push it below zero;
            // hence the clamp before the cast.
            double level = 30.0 + x * 180.0 / 512.0 + 30.0 * std::sin(y / 23.0) + noise(rng);
            half[static_cast<std::size_t>(y % 128) * 512 + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(std::clamp(level, 0.0, 255.0));
        }
    }
    return f;
}
