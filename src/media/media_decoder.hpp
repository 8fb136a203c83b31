// Reads pictures and videos from local files through the FFmpeg input core, one picture at
// a time, each turned into 8-bit grey of a chosen size (area averaging when it shrinks):
// the file is read under its source's rule, seeks and loops as a video source needs.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/result.hpp"
#include "media/media_input.hpp"
#include "media/source_io.hpp"

namespace media {

class MediaDecoder {
public:
    enum class Step { picture, end };

    // Fails with "PATH: reason" (the reason in the library's words) when the file cannot
    // be opened or holds no picture.
    // With `native`, each picture is also kept at its own size and depth (next's `native`).
    static base::Result<std::unique_ptr<MediaDecoder>> open(const std::string& path, int width, int height,
                                                            std::optional<frame::NativeWanted> native = {});
    // The same under another policy than a local file's.
    static base::Result<std::unique_ptr<MediaDecoder>> open(OpenPolicy policy, int width, int height,
                                                            std::optional<frame::NativeWanted> native = {});
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    // Decodes the next picture into `out` (width * height bytes); with an empty `out` it
    // decodes without converting, to skip a picture cheaply. With `native` (the decoder
    // opened for them), the same picture at its own size and depth too. Failures read
    // "PATH: reason".
    base::Result<Step> next(std::span<std::uint8_t> out, frame::NativePicture* native = nullptr);
    // Back to the first picture, for a video that loops.
    base::Result<void> rewind();
    // How many pictures one pass holds, as the container tells it; 0 when it does not.
    std::uint64_t pictures() const;
    // So that the next picture is picture `index` (from 0) of the pass, by its timestamp:
    // the key picture before it and the ones between are decoded, not converted. False
    // (nothing moved) when the container cannot seek or has no frame rate to count by.
    bool seek_to(std::uint64_t index);
    // The input pictures are read from, to say what the file holds.
    const MediaInput& input() const { return input_; }

private:
    MediaDecoder(OpenPolicy policy, int width, int height, std::optional<frame::NativeWanted> native);
    base::Result<void> open_input(std::optional<int> lowres);
    base::Failure named(const base::Failure& failure) const;

    std::string path_;
    SourceIo io_;
    std::optional<frame::NativeWanted> native_;
    MediaInput input_;
    int chosen_lowres_ = 0;                    // once known, kept when the file is opened again
    std::optional<std::int64_t> skip_before_;  // after a seek: pictures before this time are passed over
};

}  // namespace media
