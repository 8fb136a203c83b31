// A network stream (RTSP, HTTP, HTTPS, UDP, SRT) through the FFmpeg input core as the
// simulated card's camera: pictures come at the pace their timestamps give, each opening
// starts from what the server sends then, and the input may use only the protocols its
// scheme allows beneath it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "machine/grabber/camera.hpp"
#include "media/media_input.hpp"

namespace host::cameras {

// What a URL scheme lets a stream use.
struct StreamScheme {
    const char* name;     // rtsp, http, ...
    const char* beneath;  // the protocols the libraries may use for it, and no other
    std::vector<std::pair<std::string, std::string>> options;  // for its demuxer
    bool over_tls = false;                                     // its server's certificate is checked
};

class StreamCamera final : public machine::Camera {
public:
    // A stream that cannot be opened within this long is refused.
    static constexpr std::chrono::seconds kOpenTimeout{10};

    // Whether the installed libraries can open streams of this scheme at all.
    static bool available(const StreamScheme& scheme);

    // With `native`, frames are kept as the stream sends them too.
    StreamCamera(std::string url, StreamScheme scheme, std::optional<frame::NativeWanted> native = {});
    StreamCamera(const StreamCamera&) = delete;
    StreamCamera& operator=(const StreamCamera&) = delete;

    base::Result<void> open() override;
    Read read(machine::CameraFrame& frame, std::chrono::milliseconds wait) override;
    void close() override { input_.close(); }
    void interrupt() override { stop_.store(true); }
    machine::CameraPace pace() const override { return pace_; }
    // The stream's host (and port), never what the URL holds before it: a password.
    machine::CameraIdentity identity() const override;
    // The stream as opened, to say what it sends.
    const media::MediaInput& input() const { return input_; }
    frame::Layouts native_layouts() const override;

private:
    using Steady = std::chrono::steady_clock;
    // Waits until the picture's time has come, counted from the first one's; false when
    // stopped meanwhile.
    bool wait_for_its_time();

    std::string url_;
    StreamScheme scheme_;
    std::optional<frame::NativeWanted> native_;
    media::MediaInput input_;
    std::atomic<bool> stop_{false};
    machine::CameraPace pace_;
    Steady::time_point deadline_;  // the libraries' waits end here
    // The wall-clock time that picture time `time_origin_` stands for.
    bool paced_ = false;
    std::chrono::microseconds time_origin_{0};
    Steady::time_point wall_origin_;
    std::chrono::microseconds last_time_{0};
};

}  // namespace host::cameras
