// What a headless capture (-o PATTERN) will write: the pattern read as ffmpeg's image2
// reads it, the folder it writes in, the format, and the file name of each frame.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/options.hpp"
#include "base/result.hpp"
#include "format/picture_format.hpp"

namespace app {

// "shots/img%03d.png": the text around one %d (with an optional width, zero-padded);
// "%%" is a percent sign.
struct OutputPattern {
    std::string before;  // with "%%" already made "%"
    std::string after;
    int width = 0;
    bool numbered = false;
};

// The pattern, or why it is none: a second %d, a % before anything but d or %.
base::Result<OutputPattern> parse_output_pattern(std::string_view text);
std::string expand(const OutputPattern& pattern, long number);

struct CapturePlan {
    bool to_stdout = false;
    format::PictureFormat format = format::PictureFormat::pcx;
    std::string folder;        // the host folder the files go in, as typed with %% read as % ("." for none given)
    OutputPattern name;        // the file names inside it, as typed: any bytes the file system takes
    std::string shown_folder;  // that folder with its '/', for messages ("" for none)

    std::string file_name(long number) const { return expand(name, number); }
    // The number of the file `entry` names, matched exactly as the file system holds names
    // (`IMG002.PNG` is not `img002.png`); nothing when it is none of the pattern's names.
    std::optional<long> number_of(std::string_view entry) const;
    std::string shown_name(long number) const { return shown_folder + file_name(number); }
};

// The plan the options describe, or the one-line reason they describe none: a bad command line.
base::Result<CapturePlan> plan_capture(const Options& options);

// The reason the options make no capture, or empty; for the command line's checks.
std::string check_capture_options(const Options& options);

}  // namespace app
