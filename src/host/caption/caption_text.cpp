#include "host/caption/caption_text.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "text/format.hpp"
#include "text/translate.hpp"
#include "text/utf8_width.hpp"

namespace host::caption {
namespace {

constexpr std::string_view kSeparator = " · ";
constexpr std::string_view kEllipsis = "…";

std::string hex_port(std::uint16_t base)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(base));
    return text;
}

// A host path may hold any byte but NUL; control characters would reach the terminal as
// commands.
std::string printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        out += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return out;
}

// One decimal, and the separator the text around it writes: "25,0 images/s".
std::string frames_per_second_text(double value)
{
    const long tenths = std::lround(value * 10);
    // TRANSLATORS: the frames per second of B, its whole part and its tenth: "25,0 images/s".
    return text::format(text::tr("%d,%d images/s"), {static_cast<int>(tenths / 10), static_cast<int>(tenths % 10)});
}

}  // namespace

std::string absolute_path(const std::string& path)
{
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

int text_width(std::string_view utf8)
{
    return static_cast<int>(text::characters(utf8));
}

std::string card_text(bool simulated, std::uint16_t base, std::string_view timing)
{
    const std::string port = hex_port(base);
    std::string text = text::format(simulated ? text::tr("carte simulée en %s") : text::tr("carte ISA en %s"), {port});
    if (!timing.empty()) {
        text += ", ";
        text += timing;
    }
    return text;
}

std::string camera_text(const machine::LiveSource::Status& status, const std::optional<std::string>& trigger)
{
    // The state before the rate: where the line is cut, the rate goes first. A GenICam
    // camera's ID holds its model already.
    const machine::CameraIdentity& who = status.identity;
    std::string text = text::format(
        who.kind == machine::CameraIdentity::Kind::stream ? text::tr("flux de %s") : text::tr("caméra %s"), {who.id});
    if (!who.model.empty() && who.id.find(who.model) == std::string::npos) {
        text += " (" + who.model + ")";
    }
    switch (status.state) {
    case machine::LiveSource::State::live:
        text += ", " + std::string(text::tr("en direct"));
        break;
    case machine::LiveSource::State::lost:
        text += ", " + std::string(text::tr("signal perdu"));
        break;
    case machine::LiveSource::State::reconnecting:
        text += ", " + std::string(text::tr("reconnexion"));
        break;
    }
    using Trigger = machine::CameraPace::Trigger;
    const machine::Clock::duration interval =
        status.interval > machine::Clock::duration::zero() ? status.interval : status.pace.frame_period;
    if (status.pace.trigger == Trigger::software) {
        text += ", " + std::string(text::tr("déclenchement logiciel"));
    } else if (status.pace.trigger == Trigger::line) {
        text += ", " + (trigger ? text::format(text::tr("déclenchement sur %s"), {*trigger})
                                : std::string(text::tr("déclenchement externe")));
    } else if (interval > machine::Clock::duration::zero()) {
        text += ", " + frames_per_second_text(1 / std::chrono::duration<double>(interval).count());
    }
    return text;
}

std::string duration_text(std::chrono::seconds duration)
{
    long total = duration.count();
    char text[32];
    if (total < 60) {
        std::snprintf(text, sizeof text, "%ld s", total);
    } else if (total < 3600) {
        std::snprintf(text, sizeof text, "%ld min %02ld s", total / 60, total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld h %02ld min", total / 3600, total % 3600 / 60);
    }
    return text;
}

std::optional<std::chrono::seconds> time_left(std::chrono::nanoseconds elapsed, int saved, int total)
{
    if (saved <= 0 || total < saved) {
        return std::nullopt;
    }
    // In whole nanoseconds: 999 images of hours each stay far inside 64 bits.
    std::chrono::nanoseconds left = elapsed / saved * (total - saved);
    return std::chrono::ceil<std::chrono::seconds>(left);
}

double frames_per_second(long frames, std::chrono::nanoseconds elapsed)
{
    if (elapsed.count() <= 0) {
        return 0;
    }
    return static_cast<double>(frames) / std::chrono::duration<double>(elapsed).count();
}

std::string caption_text(const CaptionFacts& facts, int columns)
{
    std::string text = printable(facts.card);
    if (facts.frames_per_second) {
        text += kSeparator;
        text += frames_per_second_text(*facts.frames_per_second);
    }
    if (facts.series) {
        text += kSeparator;
        const int saved = facts.series->saved;
        const int total = facts.series->total;
        if (facts.series->left) {
            const std::string left = duration_text(*facts.series->left);
            // TRANSLATORS: during A: the images saved, the series' length and the time left.
            text += text::format(text::tr("image %d / %d, reste %s"), {saved, total, left});
        } else {
            text += text::format(text::tr("image %d / %d"), {saved, total});
        }
    }
    const std::string_view last_file = text::tr("dernier fichier : %s");
    const std::string label = std::string(kSeparator) + text::format(last_file, {std::string_view()});
    const int room = columns - text_width(text) - text_width(label);
    // Where not even the label and a few characters of the name fit (a series in 80
    // columns), the file is left out rather than shown as a cut label.
    constexpr int kLeastOfTheName = 8;
    if (!facts.last_file.empty() && room >= kLeastOfTheName) {
        std::string path = printable(facts.last_file);
        if (text_width(path) > room) {
            // The file's own name, at the end, is what the operator looks for.
            path = std::string(kEllipsis) +
                   std::string(text::last_characters(path, static_cast<std::size_t>(room - text_width(kEllipsis))));
        }
        text += std::string(kSeparator) + text::format(last_file, {std::string_view(path)});
    }
    if (text_width(text) > columns) {
        text = std::string(text::first_characters(text, static_cast<std::size_t>(columns)));
    }
    return text;
}

}  // namespace host::caption
