/*
 * Turns the program's arguments into a ParsedCommandLine and builds the texts of --help and
 * --version. The table from option_table() drives both: parse_command_line makes getopt's tables
 * from its rows and calls the matching row's apply, while options_help prints the same rows. An
 * apply function judges one value alone and writes into the ParsedCommandLine it is given. Rules
 * between options wait until the whole line is read, so the order of options does not matter to
 * them. A mistake comes back as Action::error with its message, and the first one found is the one
 * reported.
 */
#include "app/options.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <getopt.h>
#include <iterator>
#include <string_view>
#include <utility>

#include "app/capture_plan.hpp"
#include "app/command_table.hpp"
#include "app/kind_settings.hpp"
#include "app/option_row.hpp"
#include "app/source_kinds.hpp"

// The build passes the project's version; a test holds --version, the package and CMake to it.
#ifndef FRAMEGRAB_VERSION
#define FRAMEGRAB_VERSION "unknown"
#endif

namespace app {
namespace {

// A day: more between two frames is a schedule's job, not a capture's.
constexpr double kMaxInterval = 86400;
// A day for one frame too: a trigger that has not come by then will not.
constexpr double kMaxTimeout = 86400;

// Succeeds only when the whole text is one number, so "12x" fails although the conversion has by
// then written 12 to out. Callers must therefore not use out after a false return.
template <typename T> bool parse_number(std::string_view text, T& out, int base = 10)
{
    if (text.empty()) {
        return false;
    }
    // Base 0 means decimal unless the text starts with 0x or 0X: "0x300" loses its prefix and is
    // read in base 16 as 768. A leading zero alone does not mean octal, so "010" is ten. The
    // length test leaves a bare "0x" to the decimal reading, which stops at the x and fails.
    if (base == 0) {
        base = 10;
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            text.remove_prefix(2);
            base = 16;
        }
    }
    // from_chars skips no blanks and takes no leading '+', and a value too large for T comes back
    // in ec as an error instead of wrapping. The end test refuses trailing characters.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc() && end == text.data() + text.size();
}

// Seconds as people write them: 2, 0.5, 1.25 (a point, whatever the locale).
bool parse_decimal(std::string_view text, double& out)
{
    // from_chars would accept a minus sign, so signs are turned away here and even "-0" is a bad
    // value.
    if (text.empty() || text[0] == '+' || text[0] == '-') {
        return false;
    }
    // The fixed format leaves exponents out: "1e3" stops at the e and fails the end test. The
    // words "inf" and "nan" still convert, which is why the callers test std::isfinite as well.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, std::chars_format::fixed);
    return ec == std::errc() && end == text.data() + text.size();
}

// software, or the name of a camera's input as GenICam spells it: Line0, Line1...
bool is_trigger(std::string_view value)
{
    return !value.empty() && std::isalpha(static_cast<unsigned char>(value[0])) != 0 &&
           std::all_of(value.begin(), value.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; });
}

// sim[:BASE][,fail-after=N], as --help writes it, and sim:fail-after=N; isa. Each --card
// describes the whole card, so nothing of an earlier one survives.
bool parse_card(std::string_view value, Options& options, std::string& error)
{
    // The three card fields go back to their defaults before anything is read, so --card=sim:0x300
    // followed by --card=isa keeps no trace of port 768. A value refused further down leaves them
    // partly set, which is why a false return has to end in an error.
    const Options defaults;
    options.card = defaults.card;
    options.sim_base = defaults.sim_base;
    options.sim_fail_after = defaults.sim_fail_after;
    if (value == "isa") {
        options.card = CardKind::isa;
        return true;
    }
    constexpr std::string_view kSyntax = "--card must be sim[:BASE][,fail-after=N] or isa";
    constexpr SettingsSyntax kCardSettings{"a card setting", "name=value", true};
    constexpr std::string_view kSim = "sim";
    // A value that does not name sim becomes an empty Failure, so that it meets a failed
    // parse_settings in the one test below. Both get the syntax line as their error; the reason
    // inside the Result is dropped.
    auto parsed = names_kind(value, kSim) ? parse_settings(value.substr(kSim.size()), kCardSettings)
                                          : base::Result<KindSettings>(base::Failure{});
    if (!parsed) {
        error = kSyntax;
        return false;
    }
    options.card = CardKind::sim;
    // BASE may be left out, and the default port then stands. It is read into an unsigned, wider
    // than a port, so that 70000 is seen and refused instead of being cut down; after the limit of
    // 0xFFFD (65533) the cast to 16 bits loses nothing.
    if (parsed->head) {
        unsigned base = 0;
        if (!parse_number(*parsed->head, base, 0) || base > 0xFFFD) {
            error = "--card: the simulated card's base address must be a port from 0 to 65533";
            return false;
        }
        options.sim_base = static_cast<std::uint16_t>(base);
    }
    for (const Setting& setting : parsed->settings) {
        // Refuses an unknown setting name and also a second fail-after. The repeat is caught
        // because the field was reset at the top, so a value found here can only come from this
        // same --card.
        if (setting.name != "fail-after" || options.sim_fail_after) {
            error = kSyntax;
            return false;
        }
        long frames = 0;
        // Zero frames is accepted; negative counts are not.
        if (!parse_number(setting.value, frames) || frames < 0) {
            error = "--card: fail-after needs a number of frames";
            return false;
        }
        options.sim_fail_after = frames;
    }
    return true;
}

// Takes one letter, a colon and at least one character of folder, hence the minimum length of 3.
// Whether the folder exists is not looked at here.
bool parse_drive(std::string_view value, Options& options, std::string& error)
{
    if (value.size() < 3 || std::isalpha(static_cast<unsigned char>(value[0])) == 0 || value[1] != ':') {
        error = "--drive must be LETTER:FOLDER, for example C:/srv/capture";
        return false;
    }
    // The letter is stored in upper case, so c: and C: are one drive and the later option replaces
    // the earlier. "c:/srv/capture" gives the key 'C' and the folder "/srv/capture".
    options.drives[static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])))] =
        std::string(value.substr(2));
    return true;
}

// A --source=FORM entry of --help for each row of the source table.
std::vector<HelpForm> source_help_forms()
{
    // The forms keep pointers to the source table's texts and live as long as the static option
    // table, so those texts must last as long. kind.help has to be a HelpText already: its
    // consteval constructor cannot take a pointer known only at run time.
    std::vector<HelpForm> forms;
    std::transform(source_kinds().begin(), source_kinds().end(), std::back_inserter(forms), [](const SourceKind& kind) {
        return HelpForm{kind.form, kind.help};
    });
    return forms;
}

// Looks for an exact, case-sensitive match and leaves out untouched when there is none. E is
// deduced from out alone, which lets callers write the choices as plain nested braces, for enums
// and for bool alike.
template <typename E>
bool pick(std::string_view value, std::initializer_list<std::pair<std::string_view, E>> choices, E& out)
{
    for (const auto& [name, choice] : choices) {
        if (value == name) {
            out = choice;
            return true;
        }
    }
    return false;
}

// --format's help names every format of the table on a line of its own; made at compile
// time, where every help line is.
template <std::size_t... Row>
consteval std::array<HelpForm, sizeof...(Row)> format_forms(std::index_sequence<Row...> /*rows*/)
{
    return {HelpForm{format::kPictureFormats[Row].name, format::kPictureFormats[Row].help}...};
}
// The index sequence runs over the format table's rows, so the array's length and order follow
// that table and a new format gets its help line without a change here.
constexpr auto kFormatForms = format_forms(std::make_index_sequence<format::kPictureFormats.size()>{});

// --list-sources and --list-settings are two runs of their own: one of them at a time.
bool choose_listing(Listing listing, Options& options, std::string& error)
{
    // The same listing asked for twice is accepted; only the two different ones clash.
    if (options.listing != Listing::none && options.listing != listing) {
        error = "--list-sources and --list-settings go one at a time";
        return false;
    }
    options.listing = listing;
    return true;
}

// Why an option that only the screens use has no place beside -o, which would pass over it
// in silence; empty when there is none. "none" asks for what -o does anyway.
std::string screens_only(const Options& options)
{
    // Gives the first reason that applies, without "(see --help)", which the caller adds.
    if (options.monitor == MonitorKind::window) {
        return "-o opens no window: --monitor=window is the control monitor of the screens";
    }
    // The default preview is not none, so the value alone cannot show whether the user asked for
    // it; preview_given does. --preview=none passes.
    if (options.preview_given && options.preview != PreviewForm::none) {
        return "-o shows no preview: --preview is for M and B on the screens";
    }
    if (!options.drives.empty()) {
        return "-o takes host paths: --drive's DOS drives are for U and A on the screens";
    }
    return {};
}

// "pal, ntsc or instant", as an error lists them.
std::string timing_names()
{
    std::string names;
    const std::span<const TimingRow> rows = timing_table();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The separator depends on the place in the list: nothing before the first name, " or "
        // before the last, ", " before the others. Three names a, b, c give "a, b or c", two give
        // "a or b", and one stands alone.
        names += i == 0 ? "" : i + 1 == rows.size() ? " or " : ", ";
        names += rows[i].name;
    }
    return names;
}

}  // namespace

// The rows are built at the first call and the same vector is returned from then on.
// parse_command_line counts on that, since it numbers the options by their row index and holds
// pointers to rows.
const std::vector<OptionRow>& option_table()
{
    using Action = ParsedCommandLine::Action;
    // Rules for apply: judge the value, write to the ParsedCommandLine, and return false with a
    // message in the error string when the value is bad. What depends on another option belongs
    // after the loop in parse_command_line, because that option may come later on the line.
    static const std::vector<OptionRow> rows = {
        {"card",
         0,
         "sim[:BASE][,fail-after=N]",
         "the simulated card (default), answering at port BASE\n"
         "(default 768); fail-after=N makes it stop answering\n"
         "after N frames; a later --card replaces it whole",
         [](std::string_view v, ParsedCommandLine& p, std::string& e) { return parse_card(v, p.options, e); },
         {{"isa", "the real card, through the host's I/O ports\n"
                  "(x86 Linux, needs root or CAP_SYS_RAWIO)"}}},
        {"source", 0, "SOURCE",
         "the simulated card's live picture, of one of the kinds\n"
         "below; a camera or a stream keeps its own pace, and one\n"
         "that is lost is opened again when it is back",
         [](std::string_view v, ParsedCommandLine& p, std::string& e) {
             // Only an empty name is refused here; the kind of source is not worked out at this
             // point.
             if (v.empty()) {
                 e = "--source needs test, a picture or video file, a folder or a camera";
                 return false;
             }
             p.options.source = std::string(v);
             return true;
         },
         source_help_forms()},
        {"ca-file", 0, "FILE",
         "the certificate authorities (PEM) an https:// source's\n"
         "certificate must come from, instead of the system's\n"
         "(/etc/ssl/certs/ca-certificates.crt)",
         [](std::string_view v, ParsedCommandLine& p, std::string& e) {
             // An empty ca_file stands for "not given" in the later check, so an empty value must
             // be refused here or it would pass unnoticed.
             if (v.empty()) {
                 e = "--ca-file needs a file of certificates";
                 return false;
             }
             p.options.ca_file = std::string(v);
             return true;
         }},
        {"timeout", 0, "SECONDS",
         "the longest a read-out waits for a frame (decimal);\n"
         "default: twice a camera's frame period or exposure,\n"
         "never less than the card's own 1 s",
         [](std::string_view v, ParsedCommandLine& p, std::string& e) {
             // The value goes into a local first, so options.timeout changes only once it has
             // passed. Zero is refused here, unlike for --interval. A NaN would slip through both
             // comparisons, as each is false for it; isfinite stops it.
             double seconds = 0;
             if (!parse_decimal(v, seconds) || !std::isfinite(seconds) || seconds <= 0 || seconds > kMaxTimeout) {
                 e = "--timeout needs a number of seconds above 0 (decimals with a point)";
                 return false;
             }
             p.options.timeout = seconds;
             return true;
         }},
        {"trigger",
         0,
         "software",
         "a GenICam camera takes a frame for each read-out, on\n"
         "its software trigger; the trigger is put back as it\n"
         "was when framegrab ends",
         [](std::string_view v, ParsedCommandLine& p, std::string& e) {
             // Only the spelling is tested. Whether the source has a trigger at all is settled
             // after the loop, as --source may still follow.
             if (!is_trigger(v)) {
                 e = "--trigger must be software or the camera's input, as Line0";
                 return false;
             }
             p.options.trigger = std::string(v);
             return true;
         },
         {{"LINE", "the camera's own input (Line0, Line1...): a read-out\n"
                   "waits for it, up to --timeout"}}},
        {"timing", 0, "TIMING",
         "the simulated card's video timing: pal (default), ntsc,\n"
         "or instant (always ready); for files and the chart: a\n"
         "camera keeps its own pace",
         [](std::string_view v, ParsedCommandLine& p, std::string& e) {
             // Names come from the timing table, and so does the list in the error, so the two
             // cannot disagree.
             for (const TimingRow& row : timing_table()) {
                 if (v == row.name) {
                     p.options.timing = row.timing;
                     return true;
                 }
             }
             e = "--timing must be " + timing_names();
             return false;
         }},
        {"drive", 0, "L:FOLDER",
         "the host folder that DOS drive L: stands for\n"
         "(default: C: is the current directory)",
         [](std::string_view v, ParsedCommandLine& p, std::string& e) { return parse_drive(v, p.options, e); }},
        {"preview", 0, "FORM",
         "how the preview picture is shown: auto (default),\n"
         "sixel, kitty, blocks, none, or window (an SDL window)",
         [](std::string_view v, ParsedCommandLine& p, std::string& e) {
             // These names are written out three times, in the choices, the error and the help
             // line, and must be changed together.
             if (!pick(v,
                       {{"auto", PreviewForm::automatic},
                        {"sixel", PreviewForm::sixel},
                        {"kitty", PreviewForm::kitty},
                        {"blocks", PreviewForm::blocks},
                        {"none", PreviewForm::none},
                        {"window", PreviewForm::window}},
                       p.options.preview)) {
                 e = "--preview must be auto, sixel, kitty, blocks, none or window";
                 return false;
             }
             // Set for any accepted form, auto included, so that screens_only can tell an
             // asked-for preview from the default.
             p.options.preview_given = true;
             return true;
         }},
        {"monitor", 0, "MONITOR",
         "window: the simulated card's video output in a window of\n"
         "its own, live or frozen, as the card's control monitor;\n"
         "none (default)",
         [](std::string_view v, ParsedCommandLine& p, std::string& e) {
             // No "given" flag is needed here: screens_only objects to window alone, and a later
             // --monitor=none takes an earlier window back.
             if (!pick(v, {{"window", MonitorKind::window}, {"none", MonitorKind::none}}, p.options.monitor)) {
                 e = "--monitor must be window or none";
                 return false;
             }
             return true;
         }},
        {"format",
         0,
         "FORMAT",
         "the picture format frames are saved in (U, A and -o):\n"
         "each keeps the card's frame whole, 512 x 256 in 8-bit\n"
         "grey (with --pixels=source, a source's own size, colour\n"
         "and depth, in a format that holds them);\n"
         "U and A name their files with its extension (img001.png)",
         [](std::string_view v, ParsedCommandLine& p, std::string& e) {
             // The result is stored before it is tested, so an unknown name leaves format empty,
             // which is the failure being checked. Whether the format can hold the card's frame is
             // a later question, since --pixels may follow.
             p.options.format = format::format_named(v);
             if (!p.options.format) {
                 e = "--format must be " + format::format_names();
                 return false;
             }
             return true;
         },
         {kFormatForms.begin(), kFormatForms.end()}},
        {"pixels", 0, "WHAT",
         "what U, A and -o save of each frame: card (default), the\n"
         "card's 512 x 256 8-bit grey frame; source, the frame as\n"
         "the source delivers it: its own size, 8- or 16-bit grey\n"
         "(a camera's 10 to 16-bit values as they are) or RGB",
         [](std::string_view v, ParsedCommandLine& p, std::string& e) {
             if (!pick(v, {{"card", PixelsKind::card}, {"source", PixelsKind::source}}, p.options.pixels)) {
                 e = "--pixels must be card or source";
                 return false;
             }
             return true;
         }},
        {"bayer", 0, "FORM",
         "with --pixels=source, a Bayer camera's frames: demosaic\n"
         "(default), in colour as RGB; raw, the sensor's mosaic\n"
         "as grey, one value a pixel",
         [](std::string_view v, ParsedCommandLine& p, std::string& e) {
             // Records that the option was there, so that --bayer=demosaic without --pixels=source
             // is refused too, although it only asks for the default.
             p.options.bayer_given = true;
             if (!pick(v, {{"demosaic", false}, {"raw", true}}, p.options.bayer_raw)) {
                 e = "--bayer must be demosaic or raw";
                 return false;
             }
             return true;
         }},
        {"output", 'o', "PATTERN",
         "headless capture: saves frames with no terminal and exits;\n"
         "the files are named as ffmpeg's image2 names them: one %d,\n"
         "or %0Nd for N digits (shots/img%03d.png); a plain name\n"
         "for one frame; - writes the one frame to standard output\n"
         "(with --format); folders are never created; the format\n"
         "comes from the extension (each format's, under --format),\n"
         "or from --format for a name without one of them; another\n"
         "format's extension than --format's is refused, and so are\n"
         "--preview, --monitor=window and --drive: the screens' own",
         [](std::string_view v, ParsedCommandLine& p, std::string& e) {
             // The pattern itself is not examined here. Once options.output is set the run counts
             // as headless, and parse_command_line hands the options to check_capture_options.
             if (v.empty()) {
                 e = "--output needs a file name pattern, or - for standard output";
                 return false;
             }
             p.options.output = std::string(v);
             return true;
         }},
        {"count", 'n', "N", "the number of frames of a headless capture (default 1)",
         [](std::string_view v, ParsedCommandLine& p, std::string& e) {
             // The options that make sense only with -o set this flag, even when the value equals
             // the default: -n 1 without -o is refused like -n 5.
             p.options.headless_option_given = true;
             if (!parse_number(v, p.options.count) || p.options.count < 1) {
                 e = "--count needs a number of frames, 1 or more";
                 return false;
             }
             return true;
         }},
        {"interval", 0, "SECONDS",
         "each acquisition starts SECONDS after the one before\n"
         "(decimal, without drift); 0 (default): as fast as the\n"
         "card gives frames",
         [](std::string_view v, ParsedCommandLine& p, std::string& e) {
             p.options.headless_option_given = true;
             // Zero is allowed and means no waiting between frames. The isfinite test is needed
             // for NaN, which neither comparison would catch.
             if (!parse_decimal(v, p.options.interval) || !std::isfinite(p.options.interval) ||
                 p.options.interval < 0 || p.options.interval > kMaxInterval) {
                 e = "--interval needs a number of seconds, 0 or more (decimals with a point)";
                 return false;
             }
             return true;
         }},
        {"start-number", 0, "N", "the number of the first file (default 1)",
         [](std::string_view v, ParsedCommandLine& p, std::string& e) {
             p.options.headless_option_given = true;
             if (!parse_number(v, p.options.start_number) || p.options.start_number < 0) {
                 e = "--start-number needs a number, 0 or more";
                 return false;
             }
             return true;
         }},
        {"overwrite", 'y', nullptr,
         "replace files that exist; without it, a name the run\n"
         "would write that exists stops it before anything is read",
         [](std::string_view, ParsedCommandLine& p, std::string&) {
             // An option without a value_name gets an empty value, which is ignored; being on the
             // line is all it says.
             p.options.headless_option_given = true;
             p.options.overwrite = true;
             return true;
         }},
        {"metadata", 0, "FILE",
         "a record per saved frame (file, index, UTC time, seconds\n"
         "since the start, source, timing, base address; from a\n"
         "camera its frame id and time, exposure, gain, frames it\n"
         "dropped, reconnects; missed slots): CSV for FILE.csv,\n"
         "JSON Lines for FILE.jsonl",
         [](std::string_view v, ParsedCommandLine& p, std::string& e) {
             p.options.headless_option_given = true;
             // The ending is compared in lower case as written, so "log.CSV" is refused, and an
             // empty value fails with it.
             if (!v.ends_with(".csv") && !v.ends_with(".jsonl")) {
                 e = "--metadata needs a file name ending in .csv or .jsonl";
                 return false;
             }
             p.options.metadata = std::string(v);
             return true;
         }},
        {"quiet", 'q', nullptr, "no progress line and no summary on stderr",
         [](std::string_view, ParsedCommandLine& p, std::string&) {
             p.options.headless_option_given = true;
             p.options.quiet = true;
             return true;
         }},
        {"serve", 0, "[ADDRESS:]PORT",
         "serve the live picture and the program's state over HTTP\n"
         "(a page at /, /stream.mjpg, /snapshot.png, /state.json),\n"
         "read-only, also with -o; on 127.0.0.1 unless ADDRESS\n"
         "says otherwise (an IPv4 address, [IPv6] or localhost);\n"
         "beyond loopback only with --serve-token",
         [](std::string_view v, ParsedCommandLine& p, std::string& e) {
             // The address parser's own reason is passed on as the error. That an address beyond
             // loopback needs a token is checked after the loop, where --serve-token is known
             // whatever its place on the line.
             auto where = host::web::parse_listen_address(v);
             if (!where) {
                 e = where.error().reason;
                 return false;
             }
             p.options.serve = std::move(*where);
             return true;
         }},
        {"serve-token", 0, "FILE",
         "every request to --serve must carry the token on FILE's\n"
         "first line (?token=TOKEN, or as the password a browser\n"
         "asks for); FILE must be readable by its owner alone",
         [](std::string_view v, ParsedCommandLine& p, std::string& e) {
             // Stores the file's name, not the token, and does not open the file. An empty string
             // means "no token" to check_serve_options, so it cannot be allowed as a value.
             if (v.empty()) {
                 e = "--serve-token needs the name of a file holding the token";
                 return false;
             }
             p.options.serve_token = std::string(v);
             return true;
         }},
        {"list-sources", 0, nullptr,
         "list the GenICam cameras that answer and the V4L2\n"
         "capture devices, one a line (tab-separated under a header\n"
         "line, or JSON Lines with --json), and exit",
         [](std::string_view, ParsedCommandLine& p, std::string& e) {
             return choose_listing(Listing::sources, p.options, e);
         }},
        {"list-settings", 0, nullptr,
         "list the --source's settings, as --list-sources does, and\n"
         "exit: a camera's features, a V4L2 device's controls and\n"
         "formats, a file's or a stream's size, pixel format and rate",
         [](std::string_view, ParsedCommandLine& p, std::string& e) {
             return choose_listing(Listing::settings, p.options, e);
         }},
        {"json", 0, nullptr, "--list-sources and --list-settings as JSON Lines, one\nobject a line",
         [](std::string_view, ParsedCommandLine& p, std::string&) {
             p.options.json = true;
             return true;
         }},
        {"help", 'h', nullptr, "show this help and exit",
         [](std::string_view, ParsedCommandLine& p, std::string&) {
             // Only records the request. parse_command_line sees that the action is no longer run
             // and makes sure a later --version does not replace it.
             p.action = Action::help;
             return true;
         }},
        {"version", 'V', nullptr, "show the version and exit",
         [](std::string_view, ParsedCommandLine& p, std::string&) {
             p.action = Action::version;
             return true;
         }},
    };
    return rows;
}

namespace {

// What --serve and --serve-token need of each other and of the rest of the line.
std::string check_serve_options(const Options& options)
{
    // An empty string means that nothing is wrong. Without --serve the one possible mistake is a
    // token file with nothing to protect, and returning here keeps the tests below from reading an
    // empty options.serve.
    if (!options.serve) {
        return options.serve_token.empty() ? "" : "--serve-token goes with --serve (see --help)";
    }
    // Loopback addresses may go without a token; any other address needs one, whatever the source
    // or card.
    if (!options.serve->is_loopback() && options.serve_token.empty()) {
        return "--serve on " + options.serve->shown +
               " listens beyond this machine: every request must then carry a token (--serve-token=FILE)";
    }
    // With -o the real card is accepted, because the frames captured can be served; without it
    // there is no picture for the page.
    if (options.card == CardKind::isa && !options.output) {
        return "--serve needs the simulated card on the screens: the real card's picture is on its own monitor "
               "(with -o it serves each frame captured)";
    }
    return "";
}

// getopt_long keeps its place in globals; this starts it afresh for every parse.
void reset_getopt()
{
    // In GNU getopt, 0 rather than 1 makes it start over completely, including its place inside a
    // group of short options and its ordering mode. With opterr at 0 it prints nothing itself, and
    // the messages are made in parse_command_line. As these are globals, two parses must not run
    // at once.
    optind = 0;
    opterr = 0;
}

}  // namespace

// Expects the arguments without the program's name, which is added here for getopt. The work goes
// in stages: build getopt's tables, apply the options one by one, report the first mistake, answer
// --help or --version, then check the options against each other.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args)
{
    ParsedCommandLine parsed;
    // Returns a copy of parsed as it stands, so an error result still carries the options read so
    // far; callers must look at the action first.
    auto fail = [&](std::string message) {
        parsed.action = ParsedCommandLine::Action::error;
        parsed.error = std::move(message);
        return parsed;
    };

    const auto& rows = option_table();
    std::vector<option> long_options;
    // A leading ':' makes a missing value its own case; '+' stops at the first operand.
    std::string short_options = "+:";
    // A long option's code is 256 plus its row index, above any character, so it cannot be
    // mistaken for a short option. With this table --output arrives as 268 and -o as 'o', and both
    // lead to the same row. The short string becomes "+:o:n:yqhV", a colon marking those that take
    // a value.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        long_options.push_back({rows[i].name, rows[i].value_name != nullptr ? required_argument : no_argument, nullptr,
                                static_cast<int>(256 + i)});
        if (rows[i].short_name != 0) {
            short_options += rows[i].short_name;
            if (rows[i].value_name != nullptr) {
                short_options += ':';
            }
        }
    }
    // getopt_long finds the end of the table by this all-zero entry.
    long_options.push_back({nullptr, 0, nullptr, 0});
    auto row_of = [&](int code) -> const OptionRow* {
        if (code >= 256 && code < 256 + static_cast<int>(rows.size())) {
            return &rows[static_cast<std::size_t>(code - 256)];
        }
        // The test for 0 matters: getopt leaves 0 in optopt for an unknown long option, and
        // without it that would match the first row that has no short name.
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const OptionRow& r) { return r.short_name != 0 && r.short_name == code; });
        return row == rows.end() ? nullptr : &*row;
    };

    // getopt wants writable char pointers and args is const, hence the copy. argv points into
    // these strings, so storage must not be changed or go out of scope while argv, or optarg taken
    // from it, is in use.
    std::vector<std::string> storage = args;
    std::string program = "framegrab";
    std::vector<char*> argv{program.data()};
    std::transform(storage.begin(), storage.end(), std::back_inserter(argv),
                   [](std::string& arg) { return arg.data(); });
    // argv ends in a null pointer, as in main, and argc does not count it.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size() - 1);

    reset_getopt();
    bool help_or_version = false;
    std::string first_error;
    while (true) {
        const int code = getopt_long(argc, argv.data(), short_options.c_str(), long_options.data(), nullptr);
        if (code == -1) {
            break;
        }
        // getopt has already moved optind past the argument it read, so the one before it is the
        // text to quote for an unknown long option. The bounds keep the index inside argv.
        const std::string seen = optind > 0 && optind <= argc ? argv[static_cast<std::size_t>(optind - 1)] : "";
        std::string error;
        // The value is missing. optopt holds the option's code, so 256 or more means it was typed
        // in its long form and is named that way in the message.
        if (code == ':') {
            const OptionRow* row = row_of(optopt);
            error = row != nullptr && optopt >= 256
                        ? "option '--" + std::string(row->name) + "' requires an argument"
                        : "option requires an argument -- '" + std::string(1, static_cast<char>(optopt)) + "'";
        } else if (code == '?') {
            // Three mistakes share '?', told apart by optopt. A row's code means a value given to
            // a long option that takes none, as in --json=1; another nonzero value is an unknown
            // short letter; 0 is an unknown or ambiguous long name.
            const OptionRow* row = row_of(optopt);
            if (row != nullptr && optopt >= 256) {
                error = "option '--" + std::string(row->name) + "' doesn't allow an argument";
            } else if (optopt != 0) {
                error = "invalid option -- '" + std::string(1, static_cast<char>(optopt)) + "'";
            } else {
                // Cuts the value off: "--frob=3" is reported as '--frob'. Without an equals sign
                // find gives npos, and substr keeps the whole text.
                error = "unrecognized option '" + seen.substr(0, seen.find('=')) + "'";
            }
        } else if (const OptionRow* row = row_of(code)) {
            // Remembered before apply runs, because apply may overwrite the action. For -h -V, the
            // first sets help and the flag; the second sets version, and help is then put back.
            const ParsedCommandLine::Action asked = parsed.action;
            if (!row->apply(optarg != nullptr ? std::string_view(optarg) : std::string_view{}, parsed, error)) {
                // A false return must end in a message, since an empty error counts as success
                // below. This covers a row that gives no reason of its own.
                error = error.empty() ? "bad value for --" + std::string(row->name) : error;
            }
            if (help_or_version) {
                parsed.action = asked;  // the first of --help and --version is the one answered
            }
            help_or_version = help_or_version || parsed.action != ParsedCommandLine::Action::run;
        }
        // Reading goes on after a mistake, but only the first message is kept.
        if (!error.empty() && first_error.empty()) {
            first_error = error;
        }
    }
    // What getopt stopped at is an operand, and the program takes none. "framegrab pal" gives
    // "unexpected argument 'pal'", and so does "framegrab -- pal".
    if (first_error.empty() && optind < argc) {
        first_error = "unexpected argument '" + std::string(argv[static_cast<std::size_t>(optind)]) + "'";
    }
    // A mistake on the line wins over --help and --version, as with GNU tools: a script
    // that asks for the help with a bad option learns of the option. Otherwise they answer
    // whatever else the line holds.
    if (!first_error.empty()) {
        return fail(first_error + " (see --help)");
    }
    // Leaves before the checks between options, so --help --json is answered with the help
    // although --json alone would be refused.
    if (help_or_version) {
        return parsed;
    }
    // From here on the options are checked against each other. The order decides which message is
    // shown when several rules are broken.
    if (parsed.options.listing != Listing::none && parsed.options.output) {
        return fail("--list-sources and --list-settings list and exit: they go without -o (see --help)");
    }
    if (parsed.options.json && parsed.options.listing == Listing::none) {
        return fail("--json goes with --list-sources or --list-settings (see --help)");
    }
    // A headless run has two sets of rules: nothing that belongs to the screens, then
    // check_capture_options for the rest, whose message is passed on unchanged. Without -o, any
    // option that needs it is refused.
    if (parsed.options.output) {
        if (std::string why = screens_only(parsed.options); !why.empty()) {
            return fail(why + " (see --help)");
        }
        if (std::string error = check_capture_options(parsed.options); !error.empty()) {
            return fail(error);
        }
    } else if (parsed.options.headless_option_given) {
        return fail("-n, --interval, --start-number, -y, --metadata and -q go with -o (see --help)");
    }
    if (parsed.options.trigger) {
        // A source that is no camera is known from the line (or the file it names) alone.
        const base::Result<const SourceKind*> kind = source_kind_of(parsed.options.source);
        // A kind that cannot be told from the name comes back as a failure and is let through
        // here; only a kind known to have no trigger is refused. The real card is refused whatever
        // --source says.
        if (parsed.options.card == CardKind::isa || (kind && !(*kind)->has_trigger)) {
            const std::string source = parsed.options.card == CardKind::isa ? "the real card" : parsed.options.source;
            return fail("--trigger needs a camera with a trigger (genicam): " + source + " has none");
        }
    }
    if (!parsed.options.ca_file.empty() && !parsed.options.source.starts_with("https://")) {
        return fail("--ca-file goes with an https:// source (see --help)");
    }
    if (parsed.options.monitor == MonitorKind::window && parsed.options.card == CardKind::isa) {
        return fail("--monitor=window needs the simulated card: the real card has its own monitor");
    }
    if (std::string error = check_serve_options(parsed.options); !error.empty()) {
        return fail(error);
    }
    if (parsed.options.pixels == PixelsKind::source && parsed.options.card == CardKind::isa) {
        return fail("--pixels=source needs the simulated card: the real card has only its own 512 x 256 frame");
    }
    // Uses the flag and not bayer_raw, which is false both by default and for --bayer=demosaic.
    if (parsed.options.bayer_given && parsed.options.pixels != PixelsKind::source) {
        return fail("--bayer goes with --pixels=source (see --help)");
    }
    // Concerns frames saved from the screens. With -o this test is skipped, as those options have
    // gone through check_capture_options already.
    if (parsed.options.format && !parsed.options.output) {
        if (base::Result<void> fits = check_pixels_format(parsed.options, *parsed.options.format); !fits) {
            return fail(fits.error().reason);
        }
    }
    return parsed;
}

// The card's frame is 8-bit grey, so with --pixels=card the format must hold grey8. For
// --pixels=source success means only that nothing can be said yet, so a caller must test the
// format again when the source's layout is known.
base::Result<void> check_pixels_format(const Options& options, format::PictureFormat format)
{
    if (options.pixels == PixelsKind::source) {
        return {};  // known once the source is open
    }
    if (base::Result<void> holds = format::check_layouts(format, {format::PixelLayout::grey8}); !holds) {
        return base::Failure{holds.error().reason + ": the card's frame needs another format, or --pixels=source"};
    }
    return {};
}

// Empty when the card's own frame is to be saved; otherwise it carries the one choice that goes
// with source pixels, whether a Bayer mosaic stays raw.
std::optional<frame::NativeWanted> native_wanted(const Options& options)
{
    if (options.pixels != PixelsKind::source) {
        return std::nullopt;
    }
    return frame::NativeWanted{options.bayer_raw};
}

namespace {

// One entry of --help: the option as typed, then its help lines in a column of their own;
// an option too wide for the left column has its help start on the next line.
void add_help_entry(std::string& out, const std::string& option, std::string_view help)
{
    // Help text starts after 21 characters. "--monitor=MONITOR" has 17, which with the indent of 2
    // and a gap of 2 just fits; the 32 of "--card=sim[:BASE][,fail-after=N]" do not, and its help
    // goes below.
    constexpr std::size_t kHelpColumn = 21;
    out += "  " + option;
    // The test keeps at least two blanks before the help, and it also keeps the unsigned
    // subtraction in the padding from wrapping round.
    if (2 + option.size() + 2 <= kHelpColumn) {
        out.append(kHelpColumn - 2 - option.size(), ' ');
    } else {
        out += '\n';
        out.append(kHelpColumn, ' ');
    }
    // Writes the help up to each newline, then indents the next line to the column. The last line
    // has no newline of its own and is added after the loop, as is a help text of a single line.
    for (std::size_t newline = help.find('\n'); newline != std::string_view::npos; newline = help.find('\n')) {
        out += help.substr(0, newline);
        out += '\n';
        out.append(kHelpColumn, ' ');
        help.remove_prefix(newline + 1);
    }
    out += help;
    out += '\n';
}

// The keys part of --help, from the command table.
std::string keys_help()
{
    // Starting from a std::string makes the additions join text instead of moving a pointer.
    std::string out;
    for (const CommandRow& row : command_table()) {
        out += std::string("  ") + row.key + "   " + row.help + "\n";
    }
    return out;
}

}  // namespace

// A row gives one entry for its main form and one for each other form, with the names repeated:
// "-o, --output=PATTERN", or "--card=sim[:BASE][,fail-after=N]" and then "--card=isa".
std::string options_help()
{
    std::string out;
    for (const OptionRow& row : option_table()) {
        // The braces build a string of two characters, the dash and the letter. Rows without a
        // short name start directly with the two dashes.
        const std::string names =
            (row.short_name != 0 ? std::string{'-', row.short_name} + ", " : std::string{}) + "--" + row.name;
        add_help_entry(out, row.value_name != nullptr ? names + "=" + row.value_name : names, row.help.view());
        for (const HelpForm& form : row.other_forms) {
            add_help_entry(out, names + "=" + form.value, form.help.view());
        }
    }
    return out;
}

// Options and keys come from their tables and follow them by themselves. The usage lines, examples
// and exit statuses are plain text and must be edited by hand when behaviour changes.
std::string usage_text()
{
    // Raw literals keep their line breaks and blanks as typed, so the layout here is the layout
    // shown. A closing parenthesis directly followed by a double quote would end the literal
    // early.
    return R"(Usage: framegrab [OPTION]...
       framegrab -o PATTERN [-n N] [--interval=SECONDS] [OPTION]...
Drives a 512 x 256, 256-grey-level frame-grabber card from French text screens:
freeze, preview, and save frames as PCX files; or, with -o, captures frames to
files without a terminal.

With no option it runs on the built-in simulated card.

Options take their value as in --timing=pal or --timing pal; -- ends them:
)" + options_help() +
           "\nKeys on the main screen:\n" + keys_help() +
           R"(
Examples of headless capture:
  framegrab -o frame.png                  one frame
  mkdir -p lapse                          a folder first (-o makes none)
  framegrab -o lapse/img%03d.png -n 10 --interval=1 --metadata=lapse.csv
                                          a time-lapse: 10 frames, 1 a second
  framegrab -o - --format=png | ffmpeg -v error -i - -vf negate neg.jpg
                                          a PNG through a pipe into ffmpeg
                                          (the Debian package ffmpeg)
  framegrab --source=genicam:192.0.2.10 -o cam%03d.png -n 10
                                          10 frames of a GigE Vision camera, as
                                          the card holds them: 512 x 256 grey

Examples of listing:
  framegrab --list-sources                the cameras and V4L2 devices there are
  framegrab --source=genicam:Basler-acA1300-22182712 --list-settings
                                          a camera's features, their values and ranges
  framegrab --source=v4l2:/dev/video0 --list-settings --json | jq .name
                                          a device's controls and formats, for a script

Exit status: 0 after the operator quits, 1 for a machine that cannot be used
(no terminal, no port access, an unreadable source, no display for a window),
2 for a bad command line. Headless: 0 when every frame was saved, 1 when the
machine or a save failed (saying how many were saved), 2 for a bad command
line, 128+n after signal n (SIGINT, SIGTERM, SIGHUP) with the files in hand
finished, named in order and recorded. Listing: 0 when the list is whole (an
empty one too), 1 when a source or a device could not be looked at.
)";
}

// The version is joined to its neighbours at compile time, so FRAMEGRAB_VERSION must be defined as
// a quoted string. When the build passes none, the text is "framegrab unknown" and a newline.
std::string version_text()
{
    return "framegrab " FRAMEGRAB_VERSION "\n";
}

}  // namespace app
