/*
 * Holds the table that turns a source as typed into something that can be opened, described or
 * looked for. source_kind_of() picks a row, first by the text and then by what the path is on
 * disk; the row's own functions then take a SourceRequest and build the source or list its
 * settings. Cameras and streams go through live(), while the test chart, files and folders make
 * their sources without it. The refusals read their lists of kinds and schemes from the same
 * table, so a new row appears in them by itself.
 */
#include "app/source_kinds.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "app/source_finding.hpp"
#include "app/source_settings.hpp"
#include "host/cameras/aravis_camera.hpp"
#include "host/cameras/stream_camera.hpp"
#include "host/cameras/v4l2_camera.hpp"
#include "machine/grabber/live_source.hpp"

namespace app {
namespace {

using Match = SourceKind::Match;
using Opened = base::Result<std::unique_ptr<machine::VideoSource>>;

// The character-device major number Linux gives every video4linux device.
constexpr unsigned kVideo4LinuxMajor = 81;

// The table's rows hold the addresses of these two, so they must live as long as it does, which
// namespace scope gives them.
constexpr SettingsSyntax kCameraSettings{"a camera setting", "Feature=Value"};
constexpr SettingsSyntax kDeviceSettings{"a device setting", "name=value"};

// A camera keeps its own pace: the card's timing does not apply to it.
Opened live(const SourceRequest& request, std::unique_ptr<machine::Camera> camera)
{
    // The camera is handed over for good. The last argument only says whether native pictures are
    // wanted; what to keep of them was told to the camera when it was built.
    auto source = machine::LiveSource::open(std::move(camera), request.clock, request.native.has_value());
    if (!source) {
        return base::Failure{request.source + ": " + source.error().reason, source.error().code};
    }
    return std::unique_ptr<machine::VideoSource>(std::move(*source));
}

// Keeps the order of the settings and any repeated name, both of which a map would lose.
std::vector<std::pair<std::string, std::string>> pairs_of(const std::vector<Setting>& settings)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::transform(settings.begin(), settings.end(), std::back_inserter(pairs),
                   [](const Setting& s) { return std::pair(s.name, s.value); });
    return pairs;
}

// v4l2: alone names no device.
base::Result<void> names_a_device(const SourceRequest& request)
{
    // An absent head and an empty one are refused alike. The opener of v4l2: relies on it: once
    // this has passed, it reads *r.settings.head without a test of its own.
    if (request.settings.head.value_or("").empty()) {
        return base::Failure{request.source + ": v4l2: needs the device, as in v4l2:/dev/video0"};
    }
    return {};
}

bool is_stream(const SourceKind& kind)
{
    return std::string_view(kind.text).ends_with("://");
}

// "rtsp, http, https, udp, srt where the libraries have them": the schemes of the table.
base::Failure not_a_stream(const std::string& source, std::string_view scheme)
{
    std::string schemes;
    // Walks source_kinds(), so it must not run while that table is being built. The rows keep to
    // this: they reach it only when they open or describe a source.
    for (const SourceKind& kind : source_kinds()) {
        if (is_stream(kind)) {
            const std::string_view text = kind.text;
            schemes += (schemes.empty() ? "" : ", ") + std::string(text.substr(0, text.find(':')));
        }
    }
    return {source + ": " + std::string(scheme) + " is not a kind of stream framegrab opens (" + schemes +
            " where the libraries have them)"};
}

// Where Debian keeps the certificate authorities the system trusts.
constexpr const char* kSystemAuthorities = "/etc/ssl/certs/ca-certificates.crt";

// The scheme as the request opens it: only where the installed libraries have it, and over
// TLS with the certificate checked.
base::Result<host::cameras::StreamScheme> scheme_for(const SourceRequest& request,
                                                     const host::cameras::StreamScheme& scheme)
{
    // Asked first, so that a scheme the table holds but the installed libraries lack gets the same
    // refusal as one the table does not hold.
    if (!host::cameras::StreamCamera::available(scheme)) {
        return not_a_stream(request.source, scheme.name);
    }
    // A copy, because the row keeps its scheme for later requests and each of them may name
    // another ca_file.
    host::cameras::StreamScheme opened = scheme;
    if (scheme.over_tls) {
        // The libraries take any certificate unless told to check it, and against what;
        // authorities they cannot read would refuse every certificate for no reason said.
        const std::string authorities = request.ca_file.empty() ? kSystemAuthorities : request.ca_file;
        if (::access(authorities.c_str(), R_OK) != 0) {
            return base::Failure{
                request.source + ": the certificate authorities " + authorities + ": " + std::strerror(errno), errno};
        }
        opened.options.emplace_back("tls_verify", "1");
        opened.options.emplace_back("ca_file", authorities);
    }
    return opened;
}

// A row for the streams of one URL scheme, opened and described alike.
SourceKind stream_kind(const char* text, const char* form, HelpText help, const host::cameras::StreamScheme& scheme)
{
    // The scheme is captured by value: the argument is a temporary of the table's initializer and
    // is gone by the time the row is used.
    auto open = [scheme](const SourceRequest& request) -> Opened {
        base::Result<host::cameras::StreamScheme> opened = scheme_for(request, scheme);
        if (!opened) {
            return opened.error();
        }
        return live(request,
                    std::make_unique<host::cameras::StreamCamera>(request.source, std::move(*opened), request.native));
    };
    auto describe = [scheme](const SourceRequest& request) -> Settings {
        base::Result<host::cameras::StreamScheme> opened = scheme_for(request, scheme);
        if (!opened) {
            return opened.error();
        }
        return stream_settings(request, *opened);
    };
    // The text doubles as the row's name. The finder and has_trigger keep their defaults: streams
    // are not looked for and take no trigger.
    return {text, Match::prefix, text, nullptr, form, help, std::move(open), std::move(describe)};
}

// Written as a URL's scheme is: a letter, then letters, digits, '+', '-' or '.'.
bool is_scheme(std::string_view name)
{
    // The test for empty has to come first, as name[0] is read next. The casts keep a byte above
    // 127 from reaching the character functions as a negative number, which they do not allow.
    return !name.empty() && std::isalpha(static_cast<unsigned char>(name[0])) != 0 &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
           });
}

// The scheme of a source written as a URL ("rtsp" for "rtsp://host/path"), or empty when
// it is not one.
std::string_view url_scheme(std::string_view source)
{
    const std::string_view name = source.substr(0, source.find("://"));
    return name.size() < source.size() && is_scheme(name) ? name : std::string_view{};
}

// What a source written KIND:... gives as its kind, or empty.
std::string_view kind_prefix(std::string_view source)
{
    // Stops at the first colon, so "v4l2:/dev/video0" gives "v4l2". A path with a slash before its
    // colon, such as ./a:b, gives nothing, because a slash cannot stand in a scheme.
    const std::string_view name = source.substr(0, source.find(':'));
    return name.size() < source.size() && is_scheme(name) ? name : std::string_view{};
}

// The matches that go by the path fall to the default, so the first search in source_kind_of()
// passes over them without touching the disk.
bool matches_text(const SourceKind& kind, std::string_view source)
{
    switch (kind.match) {
    case Match::name:
        return source == kind.text;
    case Match::kind:
        return names_kind(source, kind.text);
    case Match::prefix:
        return source.starts_with(kind.text);
    default:
        return false;
    }
}

// The status comes from stat(), which follows symbolic links: a link to a folder or a camera
// counts as what it points at.
bool matches_path(const SourceKind& kind, const struct stat& status)
{
    switch (kind.match) {
    case Match::regular_file:
        return S_ISREG(status.st_mode);
    case Match::folder:
        return S_ISDIR(status.st_mode);
    case Match::v4l2_device:
        // st_rdev is the device the node stands for; st_dev would be the file system the node lies
        // on.
        return S_ISCHR(status.st_mode) && major(status.st_rdev) == kVideo4LinuxMajor;
    default:
        return false;
    }
}

base::Failure unknown_kind(const std::string& source, std::string_view prefix)
{
    std::string kinds;
    for (const SourceKind& kind : source_kinds()) {
        // Lists the rows by name and not by text, as the rows that match a path have an empty
        // text.
        kinds += (kinds.empty() ? "" : ", ") + std::string(kind.name);
    }
    return {source + ": unknown source kind \"" + std::string(prefix) + "\" (the kinds are " + kinds + ")"};
}

// Whether a kind of the table is called `prefix` (http for http://, v4l2 for v4l2:).
bool is_a_kind(std::string_view prefix)
{
    return std::any_of(source_kinds().begin(), source_kinds().end(), [prefix](const SourceKind& kind) {
        const std::string_view text = kind.text;
        // A text without a colon, such as "genicam", is compared whole, since substr with npos
        // runs to the end.
        return !text.empty() && text.substr(0, text.find(':')) == prefix;
    });
}

}  // namespace

// Built once, on the first call, and handed out by reference, so the row pointers that
// source_kind_of() returns stay good after it. Where two rows match the same source, the earlier
// one wins.
const std::vector<SourceKind>& source_kinds()
{
    using host::cameras::AravisCamera;
    using host::cameras::V4l2Camera;
    static const std::vector<SourceKind> rows = {
        {"test", Match::name, "test", nullptr, "test", "a moving test chart (the default)",
         [](const SourceRequest&) -> Opened {
             return std::unique_ptr<machine::VideoSource>(std::make_unique<machine::TestChart>());
         },
         test_chart_settings},
        {"a file", Match::regular_file, "", nullptr, "FILE",
         "a picture file (PNG, JPEG, TIFF, PGM, PCX...), or a video\n"
         "file played one frame per card frame, looping",
         [](const SourceRequest& r) { return machine::open_picture_file(r.source, r.timing, r.clock, r.native); },
         picture_file_settings},
        {"a folder", Match::folder, "", nullptr, "FOLDER",
         "a folder of pictures shown in natural order (a2 before\n"
         "a10) one per frame",
         [](const SourceRequest& r) { return machine::open_picture_folder(r.source, r.native); }, folder_settings},
        {"genicam", Match::kind, "genicam", &kCameraSettings, "genicam[:ID][,Feature=Value,...]",
         "a GenICam camera through Aravis (the first one found,\n"
         "or the camera ID), its features set before acquisition\n"
         "starts",
         [](const SourceRequest& r) {
             std::optional<std::string> trigger = r.camera.trigger;
             // "software" is the command line's word, and the back-end has its own constant for
             // it. Another trigger goes through as typed, and an unset one stays unset.
             if (trigger == "software") {
                 trigger = AravisCamera::kSoftware;
             }
             // An absent head becomes an empty ID, for the first camera found. This back-end takes
             // a NativeWanted by value, so an unset one is replaced by a default here, and live()
             // tells the source whether one was asked for.
             return live(r, std::make_unique<AravisCamera>(AravisCamera::Wanted{
                                r.settings.head.value_or(""), pairs_of(r.settings.settings), trigger,
                                r.camera.read_back, r.native.value_or(frame::NativeWanted{}), r.notice}));
         },
         genicam_settings, find_genicam_cameras, true},
        {"v4l2:", Match::prefix, "v4l2:", &kDeviceSettings, "v4l2:DEVICE[,NAME=VALUE,...]",
         "a V4L2 camera through FFmpeg's v4l2 input, with its\n"
         "settings (input_format, video_size, framerate...) and\n"
         "the device's controls (exposure_time_absolute, gain...)",
         [](const SourceRequest& r) -> Opened {
             if (base::Result<void> named = names_a_device(r); !named) {
                 return named.error();
             }
             return live(r, std::make_unique<V4l2Camera>(
                                V4l2Camera::Wanted{*r.settings.head, pairs_of(r.settings.settings), r.native}));
         },
         [](const SourceRequest& r) -> Settings {
             if (base::Result<void> named = names_a_device(r); !named) {
                 return named.error();
             }
             return v4l2_settings(r);
         },
         find_v4l2_devices},
        {"a V4L2 device", Match::v4l2_device, "", nullptr, "/dev/videoN",
         "a V4L2 camera's character device, as v4l2:/dev/videoN",
         [](const SourceRequest& r) {
             // The same back-end as v4l2:, but the whole source is the path, and the list of
             // settings is empty because this form has no syntax for them.
             return live(r, std::make_unique<V4l2Camera>(V4l2Camera::Wanted{r.source, {}, r.native}));
         },
         v4l2_settings},
        stream_kind("rtsp://", "rtsp://HOST/PATH", "an RTSP stream (RTP over UDP or TCP)",
                    {"rtsp", "rtsp,rtp,udp,tcp", {}}),
        stream_kind("http://", "http://HOST/PATH", "a stream or a video served over HTTP", {"http", "http,tcp", {}}),
        stream_kind("https://", "https://HOST/PATH", "the same over HTTPS", {"https", "https,tls,tcp", {}, true}),
        // A reader that falls behind loses packets, not the stream.
        stream_kind("udp://", "udp://HOST:PORT", "a stream sent to a UDP port (MPEG-TS, say)",
                    {"udp", "udp", {{"overrun_nonfatal", "1"}}}),
        stream_kind("srt://", "srt://HOST:PORT", "an SRT stream", {"srt", "srt", {}}),
    };
    return rows;
}

base::Result<const SourceKind*> source_kind_of(const std::string& source)
{
    const auto& rows = source_kinds();
    // The text goes before the disk: "test" is the chart even where a file has that name, and
    // ./test reaches the file.
    if (const auto kind =
            std::find_if(rows.begin(), rows.end(), [&](const SourceKind& k) { return matches_text(k, source); });
        kind != rows.end()) {
        return &*kind;
    }
    if (const std::string_view scheme = url_scheme(source); !scheme.empty()) {
        return not_a_stream(source, scheme);
    }
    // By its own type, without opening it: opening a FIFO for reading would wait for a writer.
    struct stat status {};
    if (::stat(source.c_str(), &status) == 0) {
        const auto kind =
            std::find_if(rows.begin(), rows.end(), [&](const SourceKind& k) { return matches_path(k, status); });
        // The path exists but is of no use as a source: a FIFO, a socket, or a device that is not
        // a video4linux one.
        if (kind == rows.end()) {
            return base::Failure{source + ": not a regular file or a folder"};
        }
        return &*kind;
    }
    // Saved at once, because the string work that follows may change errno before it is reported.
    const int error = errno;
    // With no such file, "foo:bar" is an unknown kind. "http:/host", one slash short, names a kind
    // the table does hold, so it gets the system's reason instead, as does a missing "clip.avi",
    // which has no colon.
    if (const std::string_view prefix = kind_prefix(source); !prefix.empty() && !is_a_kind(prefix)) {
        return unknown_kind(source, prefix);
    }
    return base::Failure{source + ": " + std::strerror(error), error};
}

}  // namespace app
