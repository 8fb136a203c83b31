#include "app/camera_messages.hpp"

#include <cstdio>

namespace app {
namespace {

// "2.0 s".
std::string seconds_text(machine::Clock::duration wait)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(wait).count());
    return text;
}

}  // namespace

std::string camera_name(const machine::CameraIdentity& identity)
{
    return (identity.kind == machine::CameraIdentity::Kind::stream ? "stream from " : "camera ") + identity.id;
}

std::string no_frame_text(const machine::LiveSource::Status& status, machine::Clock::duration waited,
                          const std::optional<std::string>& trigger)
{
    using State = machine::LiveSource::State;
    using Trigger = machine::CameraPace::Trigger;
    std::string text = camera_name(status.identity) + " sent no frame" +
                       (status.pace.trigger == Trigger::software ? " for its software trigger" : "") + " in " +
                       seconds_text(waited);
    if (status.state == State::reconnecting) {
        text += status.last_failure.empty() ? " (lost: opening it again)"
                                            : " (lost: opening it again: " + status.last_failure + ")";
    } else if (status.pace.trigger == Trigger::line && !trigger) {
        text += " (its frame trigger is on, TriggerMode=On: it waits for that trigger; --trigger=software sends one)";
    } else if (status.pace.trigger == Trigger::line) {
        text += " (waiting for its trigger on " + *trigger + ")";
    }
    return text;
}

}  // namespace app
