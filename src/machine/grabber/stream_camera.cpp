#include "machine/grabber/stream_camera.hpp"

#include <algorithm>
#include <thread>

namespace machine {
namespace {

// A stream that sends nothing for this long is taken for cut.
constexpr std::chrono::seconds kSilence{2};
// How often a stream that was cut is opened again.
constexpr std::chrono::milliseconds kRetryEvery{500};

}  // namespace

std::unique_ptr<StreamCamera> StreamCamera::open(const std::string& url, std::string& error)
{
    std::unique_ptr<StreamCamera> camera(new StreamCamera(url));
    camera->stream_ =
        media::NetworkStream::open(url, frame::kFrameWidth, frame::kFrameHeight, kOpenTimeout, camera->stop_, error);
    if (!camera->stream_) {
        return nullptr;
    }
    return camera;
}

StreamCamera::~StreamCamera() = default;

Camera::Grab StreamCamera::grab(CardPicture out, std::chrono::milliseconds timeout)
{
    if (stop_.load()) {
        return Grab::nothing;
    }
    if (!stream_) {
        const Steady::time_point now = Steady::now();
        if (now < next_attempt_) {
            std::this_thread::sleep_for(std::min<Steady::duration>(timeout, next_attempt_ - now));
            return Grab::nothing;
        }
        std::string ignored;
        stream_ =
            media::NetworkStream::open(url_, frame::kFrameWidth, frame::kFrameHeight, kOpenTimeout, stop_, ignored);
        next_attempt_ = Steady::now() + kRetryEvery;
        return Grab::nothing;
    }
    // The stream's own wait is bounded by its silence and ended early by interrupt().
    if (stream_->next(out, std::chrono::duration_cast<std::chrono::milliseconds>(kSilence)) ==
        media::NetworkStream::Step::picture) {
        delivered_ = true;
        return Grab::picture;
    }
    // A stream that played and ended (a file served over the network, looping) is opened
    // again at once, for as short a gap as the server allows; one that ended without a
    // picture waits its turn, so that a server that answers and hangs up is not hammered.
    stream_.reset();
    next_attempt_ = delivered_ ? Steady::now() : Steady::now() + kRetryEvery;
    delivered_ = false;
    return Grab::nothing;
}

}  // namespace machine
