// Byte writers for encoder tests, and frames with known content.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "frame/frame.hpp"

// Collects what the encoder writes.
struct VectorOut {
    std::vector<std::uint8_t> bytes;
    bool put(std::uint8_t b)
    {
        bytes.push_back(b);
        return true;
    }
};

// A stream that takes `capacity` bytes and then fails, counting what is tried after that.
struct FailingOut {
    explicit FailingOut(std::size_t capacity) : capacity(capacity) {}
    std::size_t capacity;
    std::vector<std::uint8_t> bytes;
    int puts_after_failure = 0;
    bool failed = false;
    bool put(std::uint8_t b)
    {
        if (failed) {
            ++puts_after_failure;
            return false;
        }
        if (bytes.size() == capacity) {
            failed = true;
            return false;
        }
        bytes.push_back(b);
        return true;
    }
};

inline frame::Frame random_frame(unsigned seed)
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

// All 256 levels, long runs, values of 0xC0 and above alone and in runs.
inline frame::Frame structured_frame()
{
    frame::Frame f;
    for (int y = 0; y < 256; ++y) {
        auto& half = y < 128 ? f.imagehi : f.imagelow;
        for (int x = 0; x < 512; ++x) {
            std::uint8_t v;
            if (y % 4 == 0) {
                v = static_cast<std::uint8_t>(x / 2);  // ramp, runs of 2
            } else if (y % 4 == 1) {
                v = static_cast<std::uint8_t>(y < 128 ? 0x10 : 0xFF);  // one long run
            } else if (y % 4 == 2) {
                v = static_cast<std::uint8_t>((x * 37 + y) & 0xFF);  // no runs
            } else {
                v = static_cast<std::uint8_t>(x < 200 ? 0xC0 + (x / 70) : x);
            }
            half[static_cast<std::size_t>(y % 128) * 512 + x] = v;
        }
    }
    return f;
}
