// A GenICam camera (GigE Vision, USB3 Vision) through Aravis as the simulated card's
// camera: the first one found or the one named, its features set in order at every
// opening, so that a camera that comes back is set as it was; with a trigger, its
// FrameStart trigger set on, and put back as it was found when the camera is closed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
        std::string id;                                                  // empty: the first camera found
        std::vector<std::pair<std::string, std::string>> features = {};  // set in order before acquisition starts
        // The FrameStart trigger's source: "Software", "Line0"...; unset: free running.
        std::optional<std::string> trigger = {};
        bool read_back = false;           // exposure and gain read from the camera with each frame
        frame::NativeWanted native = {};  // how frames are kept as the camera sends them, when asked
        // Told, at the first opening, what the opening waits for (a camera another
        // program still controls); unset: nothing is said.
        std::function<void(const std::string&)> notice = nullptr;
    };
    // The trigger's source that makes each trigger() one frame.
    static constexpr const char* kSoftware = "Software";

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
    machine::CameraPace pace() const override { return pace_; }
    machine::CameraIdentity identity() const override { return identity_; }
    base::Result<void> trigger() override;
    frame::Layouts native_layouts() const override;
    void hand_over_every_frame(bool every) override { every_frame_ = every; }
    // When the last frame read reached the host, as Aravis stamps it (nanoseconds of the
    // system's real-time clock), for measuring what follows.
    std::uint64_t last_system_timestamp() const { return last_system_timestamp_; }

private:
    struct Connection;
    struct Opening;
    // The trigger's settings as the camera had them before the run changed them.
    struct TriggerSettings {
        std::string selector;
        std::string mode;
        std::string source;
    };
    // The camera opened, its features and trigger set and acquisition started, on the
    // calling thread; `found` is the trigger as an earlier opening found it, if any.
    static base::Result<std::unique_ptr<Connection>> connect(const Wanted& wanted,
                                                             const std::optional<TriggerSettings>& found);
    static base::Result<void> set_trigger(Connection& c, const Wanted& wanted,
                                          std::optional<TriggerSettings> found_before);
    static machine::CameraPace pace_of(Connection& c, const Wanted& wanted);
    bool convert(const void* data, std::size_t size, int width, int height, unsigned pixel_format,
                 machine::CameraFrame& frame);

    Wanted wanted_;
    std::optional<TriggerSettings> found_;  // read at the first opening that set the trigger
    machine::CameraPace pace_;
    machine::CameraIdentity identity_;
    std::unique_ptr<Connection> connection_;
    media::GreyScaler scaler_{frame::kFrameWidth, frame::kFrameHeight};
    media::NativeConverter native_;
    frame::Layouts layouts_;  // of the pixel format the camera was opened with
    std::atomic<bool> interrupted_{false};
    std::uint64_t last_system_timestamp_ = 0;
    bool every_frame_ = false;
};

}  // namespace host::cameras
