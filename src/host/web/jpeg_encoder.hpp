// A grey frame as a baseline JPEG, through libjpeg-turbo, for the live stream.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/result.hpp"

namespace host::web {

class JpegEncoder {
public:
    // What browsers, ffmpeg and VLC are shown: near the quality webcams stream at.
    static constexpr int kQuality = 80;

    static base::Result<JpegEncoder> open();

    // The rows of a `width` x `height` grey picture, top to bottom.
    base::Result<std::vector<std::uint8_t>> encode(std::span<const std::uint8_t> grey, int width, int height);

private:
    struct Closer {
        void operator()(void* handle) const;
    };
    explicit JpegEncoder(void* handle) : handle_(handle) {}
    std::unique_ptr<void, Closer> handle_;
    std::vector<std::uint8_t> scratch_;  // the library's output, before it is cut to size
};

}  // namespace host::web
