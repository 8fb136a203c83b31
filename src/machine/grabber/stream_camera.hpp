// A network stream as the simulated card's camera: opened again, from the start of what
// the server sends, whenever it is cut or ends.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "machine/grabber/camera.hpp"
#include "media/network_stream.hpp"

namespace machine {

class StreamCamera final : public Camera {
public:
    // A stream that cannot be opened within this long is refused at start.
    static constexpr std::chrono::seconds kOpenTimeout{10};

    // Null with `error` (the library's reason) when the stream cannot be opened.
    static std::unique_ptr<StreamCamera> open(const std::string& url, std::string& error);
    ~StreamCamera() override;
    StreamCamera(const StreamCamera&) = delete;
    StreamCamera& operator=(const StreamCamera&) = delete;

    Grab grab(CardPicture out, std::chrono::milliseconds timeout) override;
    void interrupt() override { stop_.store(true); }

private:
    explicit StreamCamera(std::string url) : url_(std::move(url)) {}

    using Steady = std::chrono::steady_clock;
    std::string url_;
    std::atomic<bool> stop_{false};
    std::unique_ptr<media::NetworkStream> stream_;
    Steady::time_point next_attempt_;
    bool delivered_ = false;  // a picture came since the stream was opened
};

}  // namespace machine
