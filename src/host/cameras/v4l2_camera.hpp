// A V4L2 camera (a webcam, a capture box) through the FFmpeg input core and FFmpeg's v4l2
// input as the simulated card's camera: GREY, YUYV and the other raw formats straight from
// the device's buffer, MJPEG and the rest through their decoder. Each frame carries its
// buffer's timestamp and sequence, asked of the driver on the input's own descriptor.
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

class V4l2Camera final : public machine::Camera {
public:
    struct Wanted {
        std::string path;
        std::vector<std::pair<std::string, std::string>> settings;  // FFmpeg's v4l2 input's (input_format, ...)
        std::optional<frame::NativeWanted> native = {};             // set: frames are kept as the device sends them too
    };

    explicit V4l2Camera(Wanted wanted);
    V4l2Camera(const V4l2Camera&) = delete;
    V4l2Camera& operator=(const V4l2Camera&) = delete;

    // Opens the device with its settings and starts streaming; the library's reason, or
    // the setting it does not know, when that fails.
    base::Result<void> open() override;
    Read read(machine::CameraFrame& frame, std::chrono::milliseconds wait) override;
    void close() override;
    void interrupt() override { interrupted_.store(true); }
    machine::CameraPace pace() const override { return pace_; }
    machine::CameraIdentity identity() const override { return identity_; }
    frame::Layouts native_layouts() const override;

private:
    // The sequence of the driver's buffer stamped `microseconds`, while the driver still holds it.
    std::optional<std::uint64_t> sequence_of(std::int64_t microseconds) const;

    Wanted wanted_;
    media::MediaInput input_;
    std::atomic<bool> interrupted_{false};
    machine::CameraPace pace_;
    machine::CameraIdentity identity_;
    int device_fd_ = -1;    // the input's own descriptor of the device, -1 when it was not found
    unsigned buffers_ = 0;  // the driver's buffers on it
};

}  // namespace host::cameras
