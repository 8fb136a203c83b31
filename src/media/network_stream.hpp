// A network stream (RTSP, HTTP, HTTPS, UDP, SRT) read through FFmpeg's libraries, one
// picture at a time, each turned into 8-bit grey of a chosen size. Pictures come at the
// pace their timestamps give, and no call waits longer than asked.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace media {

// The scheme of a source written as a URL ("rtsp" for "rtsp://host/path"), or empty when
// it is not one.
std::string url_scheme(const std::string& source);
// Whether a stream may be opened with `scheme`: one of those above, and one the installed
// libraries have.
bool stream_scheme_usable(const std::string& scheme);

class NetworkStream {
public:
    enum class Step { picture, lost };

    // Gives up after `timeout`, or as soon as `stop` is set (it must outlive the stream).
    // Null with `error`, the library's reason, when the stream cannot be opened.
    static std::unique_ptr<NetworkStream> open(const std::string& url, int width, int height,
                                               std::chrono::milliseconds timeout, const std::atomic<bool>& stop,
                                               std::string& error);
    ~NetworkStream();
    NetworkStream(const NetworkStream&) = delete;
    NetworkStream& operator=(const NetworkStream&) = delete;

    // The next picture into `out` (width * height bytes). lost: the stream ended, failed,
    // sent nothing for `silence`, or `stop` was set; it is then of no further use.
    Step next(std::span<std::uint8_t> out, std::chrono::milliseconds silence);

private:
    struct Impl;
    explicit NetworkStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace media
