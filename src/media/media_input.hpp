// One FFmpeg input, the same steps for a file, a network stream and a V4L2 device: the
// container opened under its caller's rule, its best video stream and that stream's
// decoder, then pictures one at a time, turned into 8-bit grey of one size by one scaler.
// What differs between the three is the InputRequest.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "frame/grey_image.hpp"
#include "frame/native_picture.hpp"
#include "media/grey_scaler.hpp"
#include "media/native_converter.hpp"

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVInputFormat;
struct AVPacket;

namespace media {

class SourceIo;

// Larger pictures (64 Mpixels) are refused before they are decoded: one would take gigabytes.
inline constexpr long long kMaxSourcePixels = static_cast<long long>(frame::kMaxPixels);

struct InputRequest {
    std::string url;                                           // as the demuxer is given it
    const AVInputFormat* format = nullptr;                     // null: found from what the input holds
    std::vector<std::pair<std::string, std::string>> options;  // the demuxer's
    // When set, only the demuxer's own options are taken (`format`'s, none of the generic
    // container ones such as protocol_whitelist): any other is refused, before anything
    // is opened, as "NAME: <this>", this looked up in the catalogue there.
    const char* unknown_option = nullptr;
    // A local file: read through the descriptor it keeps, and every file the demuxer opens
    // on its behalf held to its rule; lists of other files refused unless the rule lets them.
    SourceIo* io = nullptr;
    // Looked at by the libraries while they wait: true ends the wait with an error.
    std::function<bool()> interrupted;
    bool nonblocking = false;   // a read with nothing ready says so instead of waiting (a device)
    bool find_streams = true;   // decode a little to learn the streams (a device says what it sends)
    bool raw_pictures = false;  // uncompressed pictures are taken from the packet as they are
    bool skip_damaged = false;  // a packet the decoder refuses costs its own picture only
    // Set: pictures are also kept at their own size and depth (convert_native), and are
    // therefore decoded whole, whatever `lowres` says.
    std::optional<frame::NativeWanted> native;
    // JPEG-like decoders shrink by 2^lowres while decoding. Unset: as far as the picture
    // stays at least twice the wanted size, or as far as the codec goes when the container
    // does not know the size (size_unknown() then says so).
    std::optional<int> lowres = 0;
};

class MediaInput {
public:
    enum class Step { picture, again, end };

    // Pictures are converted to `width` x `height`.
    MediaInput(int width, int height);
    ~MediaInput();
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;

    // Closed again on failure; the reason in the library's words or ours.
    base::Result<void> open(const InputRequest& request);
    void close();
    bool is_open() const { return container_ != nullptr; }

    // The next picture of the stream. again: nothing is ready yet (nonblocking only); end:
    // the input has no more.
    base::Result<Step> next();
    // The picture next() gave, into `out` (width * height bytes); false when swscale
    // cannot convert its pixel format.
    bool convert(std::span<std::uint8_t> out);
    // The same picture at its own size and depth; false when it cannot be converted, or
    // the input was not opened for it.
    bool convert_native(frame::NativePicture& out);
    // The layout convert_native gives, as far as the input says before a picture is read
    // (a picture read says for sure); none while it is not known.
    std::optional<frame::PixelLayout> native_layout() const;
    // Of the picture next() gave: its size at full resolution, its timestamp in the
    // stream's time base (unset when it has none), and that time from the stream's origin.
    int picture_width() const { return picture_width_; }
    int picture_height() const { return picture_height_; }
    std::optional<std::int64_t> picture_pts() const;
    std::optional<std::chrono::microseconds> picture_time() const;

    // Whether the demuxer reads single pictures, which hold no timestamps to seek by.
    bool is_picture_format() const;
    bool size_unknown() const { return size_unknown_; }
    int lowres() const;
    // The lowres this decoder would take for a picture of this size.
    int lowres_for(int width, int height) const;
    AVFormatContext* container() const { return container_; }
    AVCodecContext* decoder() const { return decoder_; }
    int stream() const { return stream_; }

private:
    static int get_buffer(AVCodecContext* context, AVFrame* picture, int flags);
    static int interrupt_callback(void* opaque);
    base::Result<void> open_container(const InputRequest& request);
    base::Result<void> open_decoder(const InputRequest& request);
    base::Failure failure(int code) const;
    base::Failure refusal_first(std::string reason) const;
    // The planes of the picture next() gave, as the converters take them; false for none.
    bool picture_planes(const std::uint8_t* planes[4], int strides[4], int& format) const;

    int width_;
    int height_;
    GreyScaler scaler_;
    std::unique_ptr<NativeConverter> native_;  // when the input is opened for its own pictures
    InputRequest request_;
    AVFormatContext* container_ = nullptr;
    AVCodecContext* decoder_ = nullptr;  // null for raw pictures
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_ = -1;
    int max_lowres_ = 0;
    bool size_unknown_ = false;
    int picture_width_ = 0;
    int picture_height_ = 0;
    // Set when the decoder was refused a picture buffer for its size.
    long long refused_width_ = 0;
    long long refused_height_ = 0;
};

}  // namespace media
