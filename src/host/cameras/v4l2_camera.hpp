// A V4L2 camera (a webcam, a capture box) through FFmpeg's v4l2 input as the simulated
// card's camera. A device that goes away or falls silent is opened again, with its
// settings, when it is back.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "host/cameras/v4l2_source.hpp"
#include "machine/grabber/camera.hpp"
#include "media/grey_scaler.hpp"

namespace host::cameras {

class V4l2Camera final : public machine::Camera {
public:
    // Opens the device with its settings and starts streaming; null with `error` (the
    // library's reason, or the setting it does not know) when that fails.
    static std::unique_ptr<V4l2Camera> open(const V4l2Source& wanted, std::string& error);
    ~V4l2Camera() override;
    V4l2Camera(const V4l2Camera&) = delete;
    V4l2Camera& operator=(const V4l2Camera&) = delete;

    Grab grab(machine::CardPicture out, std::chrono::milliseconds timeout) override;
    void interrupt() override { interrupted_.store(true); }

private:
    struct Device;
    explicit V4l2Camera(V4l2Source wanted);

    std::unique_ptr<Device> connect(std::string& error) const;
    // The device's picture just read into the packet, into `out`.
    bool convert(machine::CardPicture out);

    using Steady = std::chrono::steady_clock;
    V4l2Source wanted_;
    std::unique_ptr<Device> device_;
    media::GreyScaler scaler_{frame::kFrameWidth, frame::kFrameHeight};
    std::atomic<bool> interrupted_{false};
    Steady::time_point last_picture_;
    Steady::duration interval_{};  // between the last two pictures since the device was opened
    bool delivered_ = false;
    Steady::time_point next_attempt_;
};

}  // namespace host::cameras
