/*
 * Answers what settings a source has, as a list of rows, for the describers in the table of kinds.
 * Nothing is kept between calls: a file, folder, camera or device is asked afresh, and a failure
 * to reach it is returned in place of the rows. fact() builds the rows that can only be read,
 * while V4L2 controls, V4L2 formats and GenICam features are translated from what their back-ends
 * report. Streams cost the most, since one has to be opened and read from before its facts are
 * known.
 */
#include "app/source_settings.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <linux/videodev2.h>

#include "frame/geometry.hpp"
#include "host/cameras/aravis_features.hpp"
#include "host/cameras/v4l2_controls.hpp"
#include "host/cameras/v4l2_device.hpp"
#include "machine/grabber/picture_facts.hpp"
#include "machine/grabber/picture_files.hpp"

namespace app {
namespace {

using host::cameras::V4l2Control;

// Six significant digits with no trailing zeros: 25.0 gives "25" and 29.97003 gives "29.97". The
// longest result, such as "-1.23457e-308", is well within the buffer.
std::string decimal(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// A fact has no limits, step or choices, so those fields are left as a new row has them.
SettingRow fact(std::string name, std::string type, std::string value, std::string about, std::string unit = "")
{
    SettingRow row;
    row.name = std::move(name);
    row.type = std::move(type);
    row.value = std::move(value);
    row.unit = std::move(unit);
    row.access = "ro";
    row.about = std::move(about);
    return row;
}

std::string size_text(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// What a source the card plays at its own timing shows of that timing.
SettingRow card_rate(const machine::VideoTiming& timing)
{
    // An instant timing has no rate to show, so the value stays empty and the text says why. The
    // return also keeps such a timing out of the division below.
    if (timing.is_instant()) {
        return fact("rate", "float", "", "a picture at every read-out: --timing=instant", "frames/s");
    }
    // The period counts nanoseconds, so a period of 40,000,000 gives 25 frames a second.
    return fact("rate", "float", decimal(1e9 / static_cast<double>(timing.period.count())),
                "one picture a card frame, at the card's timing (--timing)", "frames/s");
}

void add_stream_facts(const media::InputFacts& facts, std::vector<SettingRow>& rows)
{
    rows.push_back(fact("size", "size", size_text(facts.width, facts.height), "the pictures' width and height"));
    rows.push_back(
        fact("pixel_format", "string", facts.pixel_format, "the pictures' pixel layout, as FFmpeg names it"));
    rows.push_back(fact("codec", "string", facts.codec, "how the pictures are coded, as FFmpeg names it"));
    // Zero or less gives no row, here and for the duration, so the listing never claims a rate of
    // 0 frames/s.
    if (facts.rate > 0) {
        rows.push_back(fact("rate", "float", decimal(facts.rate), "the stream's own frame rate", "frames/s"));
    }
    if (facts.seconds > 0) {
        rows.push_back(fact("duration", "float", decimal(facts.seconds), "its length", "s"));
    }
}

std::string control_type(const V4l2Control& control)
{
    using Type = V4l2Control::Type;
    // The flag is tested first because it settles the answer whatever the type says. Types the
    // switch does not name end up as compound too.
    if (control.compound) {
        return "compound";
    }
    switch (control.type) {
    case Type::integer:
    case Type::integer64:
        return "integer";
    case Type::boolean:
        return "boolean";
    case Type::menu:
    case Type::integer_menu:
        return "menu";
    case Type::bitmask:
        return "bitmask";
    case Type::button:
        return "button";
    case Type::string:
        return "string";
    default:
        return "compound";
    }
}

std::string control_access(const V4l2Control& control)
{
    // Read-only wins where both flags are set. The states below are added to the mode and may both
    // appear, as in "rw inactive busy".
    std::string access = (control.flags & V4L2_CTRL_FLAG_READ_ONLY) != 0    ? "ro"
                         : (control.flags & V4L2_CTRL_FLAG_WRITE_ONLY) != 0 ? "wo"
                                                                            : "rw";
    if ((control.flags & V4L2_CTRL_FLAG_INACTIVE) != 0) {
        access += " inactive";
    }
    if ((control.flags & V4L2_CTRL_FLAG_GRABBED) != 0) {
        access += " busy";
    }
    return access;
}

// Builds the row from what the query already told, and asks the device only for the current value.
// If that read fails, the value stays empty and the row is listed all the same, so one control
// does not cost the others.
SettingRow control_row(const host::cameras::V4l2Device& device, const V4l2Control& control)
{
    using Type = V4l2Control::Type;
    SettingRow row;
    row.name = control.name;
    row.type = control_type(control);
    row.access = control_access(control);
    row.about = control.label;
    // These leave early, with neither a default nor a range, as the steps below treat the value as
    // a number.
    if (control.compound || control.type == Type::button || control.type == Type::string) {
        if (base::Result<std::string> value = host::cameras::read_control(device, control)) {
            row.value = *value;
        }
        return row;
    }
    // A menu's value and default as its entries' names, which a setting takes too.
    auto shown = [&control](const std::string& number) {
        // Compared as text, because that is how read_control() gives the value. With an entry 1
        // named "Manual Mode", "1" is shown as "Manual Mode"; a number without an entry is shown
        // as it stands.
        for (const auto& [index, name] : control.entries) {
            if (std::to_string(index) == number) {
                return name;
            }
        }
        return number;
    };
    if (base::Result<std::string> value = host::cameras::read_control(device, control)) {
        row.value = shown(*value);
    }
    row.about += " (default " + shown(std::to_string(control.default_value)) + ")";
    // Entries go before the range: a menu may skip numbers between its minimum and maximum, so
    // limits would promise choices it does not have.
    if (!control.entries.empty()) {
        for (const auto& entry : control.entries) {
            row.choices.push_back(entry.second);
        }
    } else if (control.type == Type::boolean) {
        row.choices = {"0", "1"};
    } else {
        row.minimum = std::to_string(control.minimum);
        row.maximum = std::to_string(control.maximum);
        // A bitmask's bits are set independently, so a step would say nothing about it.
        row.step = control.type == Type::bitmask ? "" : std::to_string(control.step);
    }
    return row;
}

SettingRow format_row(const host::cameras::V4l2Format& format)
{
    SettingRow row;
    row.name = "input_format";
    row.type = "format";
    // The same choice of name as in find_v4l2_devices(), so both listings call a format alike.
    row.value = format.input_format.empty() ? format.fourcc : format.input_format;
    row.choices = format.sizes;
    // Reads, for example, "Motion-JPEG (MJPG, compressed)".
    row.about = format.description + " (" + format.fourcc + (format.compressed ? ", compressed" : "") + ")";
    if (format.input_format.empty()) {
        row.about += "; FFmpeg's v4l2 input has no name for it";
    }
    return row;
}

}  // namespace

Settings test_chart_settings(const SourceRequest& request)
{
    return std::vector<SettingRow>{
        fact("size", "size", size_text(frame::kFrameWidth, frame::kFrameHeight), "the card's own frame"),
        fact("pixel_format", "string", "gray", "8-bit grey"), card_rate(request.timing)};
}

Settings picture_file_settings(const SourceRequest& request)
{
    base::Result<machine::PictureFileFacts> facts = machine::picture_file_facts(request.source);
    if (!facts) {
        return facts.error();
    }
    std::vector<SettingRow> rows;
    add_stream_facts(facts->stream, rows);
    // A count of zero or less adds no row.
    if (facts->pictures > 0) {
        rows.push_back(fact("pictures", "integer", std::to_string(facts->pictures), "the pictures it holds"));
    }
    return rows;
}

Settings folder_settings(const SourceRequest& request)
{
    auto pictures = machine::folder_pictures(request.source);
    if (!pictures) {
        return pictures.error();
    }
    // No size or pixel format is given, since each file of a folder may have its own.
    return std::vector<SettingRow>{
        fact("pictures", "integer", std::to_string(pictures->size()), "the files it shows, one a card frame"),
        card_rate(request.timing)};
}

Settings genicam_settings(const SourceRequest& request)
{
    // Only the head, the camera's ID, is passed on; features typed after it are not applied before
    // the list is made.
    auto features = host::cameras::list_camera_features(request.settings.head.value_or(""));
    if (!features) {
        return base::Failure{request.source + ": " + features.error().reason, features.error().code};
    }
    std::vector<SettingRow> rows;
    // The features are taken by non-const reference so that their strings can be moved out. The
    // initializer goes by position: a member added to SettingRow or moved within it has to be
    // followed here.
    std::transform(features->begin(), features->end(), std::back_inserter(rows), [](host::cameras::CameraFeature& f) {
        return SettingRow{std::move(f.name),    std::move(f.type), std::move(f.value), std::move(f.minimum),
                          std::move(f.maximum), std::move(f.step), std::move(f.unit),  std::move(f.choices),
                          std::move(f.access),  std::move(f.about)};
    });
    return rows;
}

Settings v4l2_settings(const SourceRequest& request)
{
    // Serves both V4L2 rows: for v4l2:/dev/video0 the head is the path, and for a plain
    // /dev/video0 there is no head and the source itself is the path.
    const std::string path = request.settings.head.value_or(request.source);
    base::Result<host::cameras::V4l2Device> device = host::cameras::V4l2Device::open(path);
    if (!device) {
        return device.error();
    }
    base::Result<host::cameras::V4l2Capability> capability = device->capability();
    if (!capability) {
        return capability.error();
    }
    // Asked before the controls, because one camera may have several device nodes and some of
    // them, such as those for metadata, deliver no pictures.
    if (!capability->captures) {
        return base::Failure{path + ": the device captures no video (" + capability->card + ")"};
    }
    auto controls = host::cameras::query_controls(*device);
    if (!controls) {
        return controls.error();
    }
    std::vector<SettingRow> rows;
    std::transform(controls->begin(), controls->end(), std::back_inserter(rows),
                   [&device](const V4l2Control& control) { return control_row(*device, control); });
    // formats() gives a plain list with no failure to test; an empty one just leaves the controls
    // as the only rows.
    const std::vector<host::cameras::V4l2Format> formats = device->formats();
    std::transform(formats.begin(), formats.end(), std::back_inserter(rows), format_row);
    return rows;
}

Settings stream_settings(const SourceRequest& request, const host::cameras::StreamScheme& scheme)
{
    // This opens the stream for real, so the scheme must be one that scheme_for() has passed, with
    // the certificate options added where it runs over TLS.
    host::cameras::StreamCamera stream(request.source, scheme);
    if (base::Result<void> opened = stream.open(); !opened) {
        return base::Failure{request.source + ": " + opened.error().reason, opened.error().code};
    }
    // A stream's container may know the pictures' size and layout only once one is
    // decoded: the first is read, within the time a stream is given to open.
    std::vector<std::uint8_t> picture(frame::kFrameBytes);
    // The frame is given the buffer as a pointer and a size, so the vector has to outlive it and
    // must not be resized.
    machine::CameraFrame first{machine::CardPicture(picture.data(), picture.size())};
    // Only a lost stream is refused. After any other outcome the rows show what the input knows by
    // then.
    if (stream.read(first, host::cameras::StreamCamera::kOpenTimeout) == machine::Camera::Read::lost) {
        return base::Failure{request.source + ": the stream ended before its first picture"};
    }
    std::vector<SettingRow> rows;
    add_stream_facts(media::facts_of(stream.input()), rows);
    return rows;
}

}  // namespace app
