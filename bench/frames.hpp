// Frames the benchmarks encode: one flat, one noisy (the worst for run-length coding).
#pragma once

#include <random>

#include "settings/frame.hpp"

inline settings::Frame flat_frame()
{
    settings::Frame f;
    std::fill(f.imagehi.begin(), f.imagehi.end(), std::uint8_t{0x80});
    std::fill(f.imagelow.begin(), f.imagelow.end(), std::uint8_t{0x80});
    return f;
}

inline settings::Frame noisy_frame(unsigned seed = 1)
{
    settings::Frame f;
    std::mt19937 rng(seed);
    for (auto* half : {&f.imagehi, &f.imagelow}) {
        for (auto& b : *half) {
            b = static_cast<std::uint8_t>(rng());
        }
    }
    return f;
}
