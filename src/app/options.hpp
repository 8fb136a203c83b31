// The command line: it chooses the machine around the program, never what the program does.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/timing_table.hpp"
#include "base/result.hpp"
#include "format/picture_format.hpp"
#include "frame/native_picture.hpp"
#include "host/web/listen_address.hpp"
#include "machine/bus/card_registers.hpp"

namespace app {

enum class CardKind { sim, isa };
enum class PreviewForm { automatic, sixel, kitty, blocks, none, window };
enum class MonitorKind { none, window };
enum class Listing { none, sources, settings };
// What U, A and -o save of each frame: the card's 512 x 256 grey frame, or the picture as
// the source delivered it.
enum class PixelsKind { card, source };

struct Options {
    CardKind card = CardKind::sim;
    std::uint16_t sim_base = machine::card_registers::kDefaultBase;  // where the simulated card answers
    std::optional<long> sim_fail_after;  // frames the simulated card delivers before it dies
    std::string source = "test";
    // How long a read-out waits for a frame; unset: the card's own second, or longer as
    // the camera's pace asks.
    std::optional<double> timeout;
    std::optional<std::string> trigger;  // "software" or the camera's input, as typed
    std::string ca_file;  // the authorities an https:// source's certificate must come from; empty: the system's
    Timing timing = Timing::pal;
    std::map<char, std::string> drives;  // upper-case DOS drive letter -> host folder
    PreviewForm preview = PreviewForm::automatic;
    bool preview_given = false;  // on the command line, where -o refuses it
    MonitorKind monitor = MonitorKind::none;
    // The picture format saved in; unset: PCX on the screens, the output's extension headless.
    std::optional<format::PictureFormat> format;
    PixelsKind pixels = PixelsKind::card;
    bool bayer_raw = false;    // a Bayer camera's mosaic saved as grey, not demosaiced
    bool bayer_given = false;  // --bayer, which goes with --pixels=source

    // Headless capture, when `output` is set (-o): no terminal, frames straight to files.
    std::optional<std::string> output;  // an image2-style pattern, or "-" for stdout
    long count = 1;
    double interval = 0;  // seconds from one acquisition's start to the next's
    long start_number = 1;
    bool overwrite = false;
    std::string metadata;  // a .csv or .jsonl file, or empty
    bool quiet = false;
    bool headless_option_given = false;  // one of the above but output, to refuse it without -o

    // The web server, when `serve` is set: where it listens, and the file its token is in.
    std::optional<host::web::ListenAddress> serve;
    std::string serve_token;

    // Instead of a run: what sources there are, or what the source's settings are.
    Listing listing = Listing::none;
    bool json = false;  // the listing as JSON Lines
};

struct ParsedCommandLine {
    enum class Action { run, help, version, error } action = Action::run;
    Options options;
    std::string error;  // one line, for Action::error
};

ParsedCommandLine parse_command_line(const std::vector<std::string>& args);

// Whether `format` can hold what the options save: with --pixels=card the card's 8-bit grey
// frame (a source's own pictures are known only once it is open); otherwise why not.
base::Result<void> check_pixels_format(const Options& options, format::PictureFormat format);

// What the source is asked to keep for a run that saves its own pictures; none otherwise.
std::optional<frame::NativeWanted> native_wanted(const Options& options);

std::string usage_text();
std::string version_text();

}  // namespace app
