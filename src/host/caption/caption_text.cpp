#include "host/caption/caption_text.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host/utf8_width.hpp"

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

std::string decimal_comma(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string out = text;
    std::replace(out.begin(), out.end(), '.', ',');
    return out;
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
    return static_cast<int>(characters(utf8));
}

std::string card_text(bool simulated, std::uint16_t base, std::string_view timing)
{
    std::string text = std::string(simulated ? "carte simulée en " : "carte ISA en ") + hex_port(base);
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
    std::string text = who.kind == machine::CameraIdentity::Kind::stream ? "flux de " + who.id : "caméra " + who.id;
    if (!who.model.empty() && who.id.find(who.model) == std::string::npos) {
        text += " (" + who.model + ")";
    }
    switch (status.state) {
    case machine::LiveSource::State::live:
        text += ", en direct";
        break;
    case machine::LiveSource::State::lost:
        text += ", signal perdu";
        break;
    case machine::LiveSource::State::reconnecting:
        text += ", reconnexion";
        break;
    }
    using Trigger = machine::CameraPace::Trigger;
    const machine::Clock::duration interval =
        status.interval > machine::Clock::duration::zero() ? status.interval : status.pace.frame_period;
    if (status.pace.trigger == Trigger::software) {
        text += ", déclenchement logiciel";
    } else if (status.pace.trigger == Trigger::line) {
        text += ", déclenchement " + (trigger ? "sur " + *trigger : std::string("externe"));
    } else if (interval > machine::Clock::duration::zero()) {
        text += ", " + decimal_comma(1 / std::chrono::duration<double>(interval).count()) + " images/s";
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
        text += decimal_comma(*facts.frames_per_second) + " images/s";
    }
    if (facts.series) {
        text += kSeparator;
        text += "image " + std::to_string(facts.series->saved) + " / " + std::to_string(facts.series->total);
        if (facts.series->left) {
            text += ", reste " + duration_text(*facts.series->left);
        }
    }
    const std::string label = std::string(kSeparator) + "dernier fichier : ";
    const int room = columns - text_width(text) - text_width(label);
    // Where not even the label and a few characters of the name fit (a series in 80
    // columns), the file is left out rather than shown as a cut label.
    constexpr int kLeastOfTheName = 8;
    if (!facts.last_file.empty() && room >= kLeastOfTheName) {
        std::string path = printable(facts.last_file);
        if (text_width(path) > room) {
            // The file's own name, at the end, is what the operator looks for.
            path = std::string(kEllipsis) +
                   std::string(last_characters(path, static_cast<std::size_t>(room - text_width(kEllipsis))));
        }
        text += label + path;
    }
    if (text_width(text) > columns) {
        text = std::string(first_characters(text, static_cast<std::size_t>(columns)));
    }
    return text;
}

}  // namespace host::caption
