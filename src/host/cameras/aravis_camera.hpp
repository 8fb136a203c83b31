// A GenICam camera (GigE Vision, USB3 Vision) through Aravis as the simulated card's
// camera: the first one found or the one named, its features set in order at every
// opening, so that a camera that comes back is set as it was.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "machine/grabber/camera.hpp"
#include "media/grey_scaler.hpp"
#include "media/native_converter.hpp"

namespace host::cameras {

class AravisCamera final : public machine::Camera {
public:
    struct Wanted {
        std::string id;                                             // empty: the first camera found
        std::vector<std::pair<std::string, std::string>> features;  // set in order before acquisition starts
        frame::NativeWanted native = {};  // how frames are kept as the camera sends them, when asked
        // Told, at the first opening, what the opening waits for (a camera another
        // program still controls); unset: nothing is said.
        std::function<void(const std::string&)> notice = nullptr;
    };

    explicit AravisCamera(Wanted wanted);
    ~AravisCamera() override;
    AravisCamera(const AravisCamera&) = delete;
    AravisCamera& operator=(const AravisCamera&) = delete;

    // Opens the camera, sets its features and starts acquisition; the camera's own reason
    // when any of it fails. A stop signal or interrupt() ends it at once.
    base::Result<void> open() override;
    Read read(machine::CameraFrame& frame, std::chrono::milliseconds wait) override;
    void close() override;
    void interrupt() override { interrupted_.store(true); }
    frame::Layouts native_layouts() const override;
    // When the last frame read reached the host, as Aravis stamps it (nanoseconds of the
    // system's real-time clock), for measuring what follows.
    std::uint64_t last_system_timestamp() const { return last_system_timestamp_; }

private:
    struct Connection;
    struct Opening;
    // The camera opened, its features set and acquisition started, on the calling thread.
    static base::Result<std::unique_ptr<Connection>> connect(const Wanted& wanted);
    bool convert(const void* data, std::size_t size, int width, int height, unsigned pixel_format,
                 machine::CameraFrame& frame);

    Wanted wanted_;
    std::unique_ptr<Connection> connection_;
    media::GreyScaler scaler_{frame::kFrameWidth, frame::kFrameHeight};
    media::NativeConverter native_;
    frame::Layouts layouts_;  // of the pixel format the camera was opened with
    std::atomic<bool> interrupted_{false};
    std::uint64_t last_system_timestamp_ = 0;
};

}  // namespace host::cameras
