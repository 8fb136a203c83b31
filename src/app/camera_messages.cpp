/*
 * Builds the sentence that explains why a camera delivered no frame. no_frame_text first makes a
 * plain sentence from the camera's name and the time waited, then wraps it in at most one
 * explanation, picked from the source's state and trigger mode. Nothing is kept between calls.
 */
#include "app/camera_messages.hpp"

#include <cstdio>

#include "text/format.hpp"
#include "text/translate.hpp"

namespace app {
namespace {

// "2.0 s".
std::string seconds_text(machine::Clock::duration wait)
{
    // One decimal, rounded: a wait of 1500 ms gives "1.5 s".
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(wait).count());
    return text;
}

}  // namespace

std::string camera_name(const machine::CameraIdentity& identity)
{
    return text::format(identity.kind == machine::CameraIdentity::Kind::stream ? text::tr("stream from %s")
                                                                               : text::tr("camera %s"),
                        {identity.id});
}

std::string no_frame_text(const machine::LiveSource::Status& status, machine::Clock::duration waited,
                          const std::optional<std::string>& trigger)
{
    using State = machine::LiveSource::State;
    using Trigger = machine::CameraPace::Trigger;
    // TRANSLATORS: the camera ("camera Aravis-Fake-GV01"), then how long it was waited for ("2.0 s").
    std::string sent_none = text::format(status.pace.trigger == Trigger::software
                                             ? text::tr("%s sent no frame for its software trigger in %s")
                                             : text::tr("%s sent no frame in %s"),
                                         {camera_name(status.identity), seconds_text(waited)});
    // Tested before the trigger cases: a camera that is being opened again is reported as lost
    // even when its pace also names a line trigger.
    if (status.state == State::reconnecting) {
        return status.last_failure.empty()
                   ? text::format(text::tr("%s (lost: opening it again)"), {sent_none})
                   : text::format(text::tr("%s (lost: opening it again: %s)"), {sent_none, status.last_failure});
    }
    // The camera runs on a line trigger though no --trigger was given. This case must return
    // before the next one, which dereferences `trigger`.
    if (status.pace.trigger == Trigger::line && !trigger) {
        return text::format(text::tr("%s (its frame trigger is on, TriggerMode=On: it waits for that trigger; "
                                     "--trigger=software sends one)"),
                            {sent_none});
    }
    if (status.pace.trigger == Trigger::line) {
        return text::format(text::tr("%s (waiting for its trigger on %s)"), {sent_none, *trigger});
    }
    return sent_none;
}

}  // namespace app
