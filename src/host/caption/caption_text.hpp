// The caption's French text and its arithmetic: frames per second, the time a series
// has left, and a text that fits the terminal's width. Pure, so that it is tested alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/grabber/live_source.hpp"

namespace host::caption {

struct SeriesProgress {
    int saved = 0;
    int total = 0;
    std::optional<std::chrono::seconds> left;  // unknown before the first image
};

struct CaptionFacts {
    std::string card;                         // card_text()
    std::optional<double> frames_per_second;  // during B
    std::optional<SeriesProgress> series;     // during A
    std::string last_file;                    // host path, empty before the first save
};

// "carte simulée en 0x300, PAL 25 images/s", "carte ISA en 0x300"; `timing` empty for ISA.
std::string card_text(bool simulated, std::uint16_t base, std::string_view timing);

// What feeds the simulated card when it is a camera or a stream, in place of its timing:
// "caméra Aravis-Fake-GV01, en direct, 25,0 images/s", "flux de camera.lab, reconnexion".
// `trigger` is --trigger as given.
std::string camera_text(const machine::LiveSource::Status& status, const std::optional<std::string>& trigger);

// The facts in one line of at most `columns` characters: a long path loses its start.
std::string caption_text(const CaptionFacts& facts, int columns);

// The time the remaining images take at the pace of those already saved, rounded up to
// the second; none before the first image.
std::optional<std::chrono::seconds> time_left(std::chrono::nanoseconds elapsed, int saved, int total);

// Frames shown over the time they took; 0 for no time at all.
double frames_per_second(long frames, std::chrono::nanoseconds elapsed);

// "45 s", "2 min 05 s", "1 h 02 min".
std::string duration_text(std::chrono::seconds duration);

// The operator looks for a file on the host, where a path relative to the folder that
// framegrab was started in means little: the path made absolute, or as it was.
std::string absolute_path(const std::string& path);

// How many characters (code points) a UTF-8 text shows.
int text_width(std::string_view utf8);

}  // namespace host::caption
