// 8-bit grey pictures as PNG, TIFF or PGM files, through FFmpeg's encoders: lossless, one
// whole file's bytes per picture. One encoder is kept open for a run of pictures.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "format/picture_format.hpp"

namespace format {

class GreyEncoder {
public:
    // Throws std::invalid_argument for PCX (this program's own encoder writes that) and
    // std::runtime_error when the library has no such encoder.
    GreyEncoder(PictureFormat format, int width, int height);
    ~GreyEncoder();
    GreyEncoder(const GreyEncoder&) = delete;
    GreyEncoder& operator=(const GreyEncoder&) = delete;

    // The picture's rows, top to bottom, given in consecutive parts (a frame's two halves)
    // whose sizes add up to width * height. The file's bytes, valid until the next encode;
    // empty, with `error` set, when the encoder failed.
    std::span<const std::uint8_t> encode(std::span<const std::span<const std::uint8_t>> parts, std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace format
