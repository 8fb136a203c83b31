// A GenICam camera (GigE Vision, USB3 Vision) through Aravis as the simulated card's
// camera. A camera that goes away is opened again, with its settings, when it comes back.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "host/cameras/genicam_source.hpp"
#include "machine/grabber/camera.hpp"
#include "media/grey_scaler.hpp"

namespace host::cameras {

class AravisCamera final : public machine::Camera {
public:
    // Opens the camera, sets its features and starts acquisition; null with `error` (the
    // camera's own reason) when any of it fails.
    static std::unique_ptr<AravisCamera> open(const GenicamSource& wanted, std::string& error);
    ~AravisCamera() override;
    AravisCamera(const AravisCamera&) = delete;
    AravisCamera& operator=(const AravisCamera&) = delete;

    Grab grab(machine::CardPicture out, std::chrono::milliseconds timeout) override;
    void interrupt() override { interrupted_.store(true); }
    // When the last picture grabbed reached the host, as Aravis stamps it (nanoseconds of
    // the system's real-time clock), for measuring what follows.
    std::uint64_t last_system_timestamp() const { return last_timestamp_; }

private:
    struct Connection;
    explicit AravisCamera(GenicamSource wanted);

    std::unique_ptr<Connection> connect(std::string& error) const;
    bool convert(const void* data, std::size_t size, int width, int height, unsigned pixel_format,
                 machine::CardPicture out);

    using Steady = std::chrono::steady_clock;
    GenicamSource wanted_;
    std::unique_ptr<Connection> connection_;
    media::GreyScaler scaler_{frame::kFrameWidth, frame::kFrameHeight};
    std::atomic<bool> interrupted_{false};
    Steady::time_point last_picture_;
    Steady::duration interval_{};
    Steady::time_point next_attempt_;
    std::uint64_t last_timestamp_ = 0;
};

}  // namespace host::cameras
