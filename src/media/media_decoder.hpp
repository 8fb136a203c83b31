// Reads pictures and videos through FFmpeg's libraries, one picture at a time, each turned
// into 8-bit grey of a chosen size (area averaging when it shrinks).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "frame/grey_image.hpp"
#include "media/source_io.hpp"

namespace media {

// Larger pictures (64 Mpixels) are refused before they are decoded: one would take gigabytes.
inline constexpr long long kMaxSourcePixels = static_cast<long long>(frame::kMaxPixels);

class MediaDecoder {
public:
    enum class Step { picture, end, failed };

    // Null with `error` ("PATH: reason", the reason in the library's words) when the file
    // cannot be opened or holds no picture.
    static std::unique_ptr<MediaDecoder> open(const std::string& path, int width, int height, std::string& error);
    // The same under another policy than a local file's.
    static std::unique_ptr<MediaDecoder> open(OpenPolicy policy, int width, int height, std::string& error);
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    // Decodes the next picture into `out` (width * height bytes); with an empty `out` it
    // decodes without converting, to skip a picture cheaply. `error` is set on failed.
    Step next(std::span<std::uint8_t> out, std::string& error);
    // Back to the first picture, for a video that loops.
    bool rewind(std::string& error);
    // How many pictures one pass holds, as the container tells it; 0 when it does not.
    std::uint64_t pictures() const;
    // So that the next picture is picture `index` (from 0) of the pass, by its timestamp:
    // the key picture before it and the ones between are decoded, not converted. False
    // (nothing moved) when the container cannot seek or has no frame rate to count by.
    bool seek_to(std::uint64_t index);

private:
    struct Impl;
    explicit MediaDecoder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace media
