#include "app/options.hpp"

#include <cctype>
#include <charconv>

namespace app {
namespace {

template <typename T> bool parse_number(std::string_view text, T& out, int base = 10)
{
    if (text.empty()) {
        return false;
    }
    if (base == 0) {
        base = 10;
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            text.remove_prefix(2);
            base = 16;
        }
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc() && end == text.data() + text.size();
}

// sim, sim:BASE, sim:BASE,fail-after=N, sim:fail-after=N, isa
bool parse_card(std::string_view value, Options& options, std::string& error)
{
    if (value == "isa") {
        options.card = CardKind::isa;
        return true;
    }
    if (value.substr(0, 3) != "sim" || (value.size() > 3 && value[3] != ':')) {
        error = "--card must be sim, sim:BASE[,fail-after=N] or isa";
        return false;
    }
    options.card = CardKind::sim;
    std::string_view rest = value.size() > 4 ? value.substr(4) : std::string_view{};
    while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        constexpr std::string_view kFailAfter = "fail-after=";
        if (item.substr(0, kFailAfter.size()) == kFailAfter) {
            long frames = 0;
            if (!parse_number(item.substr(kFailAfter.size()), frames) || frames < 0) {
                error = "--card: fail-after needs a number of frames";
                return false;
            }
            options.sim_fail_after = frames;
        } else {
            unsigned base = 0;
            if (!parse_number(item, base, 0) || base > 0xFFFD) {
                error = "--card: the simulated card's base address must be a port from 0 to 65533";
                return false;
            }
            options.sim_base = static_cast<std::uint16_t>(base);
        }
    }
    return true;
}

bool parse_drive(std::string_view value, Options& options, std::string& error)
{
    if (value.size() < 3 || std::isalpha(static_cast<unsigned char>(value[0])) == 0 || value[1] != ':') {
        error = "--drive must be LETTER:FOLDER, for example C:/srv/capture";
        return false;
    }
    options.drives[static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])))] =
        std::string(value.substr(2));
    return true;
}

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

}  // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& args)
{
    ParsedCommandLine parsed;
    auto fail = [&](std::string message) {
        parsed.action = ParsedCommandLine::Action::error;
        parsed.error = std::move(message);
        return parsed;
    };
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            parsed.action = ParsedCommandLine::Action::help;
            return parsed;
        }
        if (arg == "--version") {
            parsed.action = ParsedCommandLine::Action::version;
            return parsed;
        }
        std::size_t equals = arg.find('=');
        std::string_view name = std::string_view(arg).substr(0, equals);
        if (equals == std::string::npos || arg.substr(0, 2) != "--") {
            return fail("unknown option '" + arg + "' (see --help)");
        }
        std::string_view value = std::string_view(arg).substr(equals + 1);
        std::string error;
        Options& o = parsed.options;
        if (name == "--card") {
            if (!parse_card(value, o, error)) {
                return fail(error);
            }
        } else if (name == "--source") {
            if (value.empty()) {
                return fail("--source needs test, a picture file or a folder");
            }
            o.source = std::string(value);
        } else if (name == "--timing") {
            if (!pick(value, {{"pal", Timing::pal}, {"ntsc", Timing::ntsc}, {"instant", Timing::instant}}, o.timing)) {
                return fail("--timing must be pal, ntsc or instant");
            }
        } else if (name == "--drive") {
            if (!parse_drive(value, o, error)) {
                return fail(error);
            }
        } else if (name == "--preview") {
            if (!pick(value,
                      {{"auto", PreviewForm::automatic},
                       {"sixel", PreviewForm::sixel},
                       {"kitty", PreviewForm::kitty},
                       {"blocks", PreviewForm::blocks},
                       {"none", PreviewForm::none},
                       {"window", PreviewForm::window}},
                      o.preview)) {
                return fail("--preview must be auto, sixel, kitty, blocks, none or window");
            }
        } else if (name == "--monitor") {
            if (!pick(value, {{"window", MonitorKind::window}, {"none", MonitorKind::none}}, o.monitor)) {
                return fail("--monitor must be window or none");
            }
        } else {
            return fail("unknown option '" + arg + "' (see --help)");
        }
    }
    if (parsed.options.monitor == MonitorKind::window && parsed.options.card == CardKind::isa) {
        return fail("--monitor=window needs the simulated card: the real card has its own monitor");
    }
    return parsed;
}

std::string usage_text()
{
    return R"(Usage: framegrab [OPTION]...
Drives a 512 x 256, 256-grey-level frame-grabber card from French text screens:
freeze, preview, and save frames as PCX files.

With no option it runs on the built-in simulated card.

  --card=sim[:BASE][,fail-after=N]
                     the simulated card (default), answering at port BASE
                     (default 768); fail-after=N makes it stop answering
                     after N frames
  --card=isa         the real card, through the host's I/O ports
                     (x86 Linux, needs root or CAP_SYS_RAWIO)
  --source=SOURCE    the simulated card's live picture: test (a moving chart,
                     default), a PGM or PCX file, or a folder of them
  --timing=TIMING    the simulated card's video timing: pal (default), ntsc,
                     or instant (always ready)
  --drive=L:FOLDER   the host folder that DOS drive L: stands for
                     (default: C: is the current directory)
  --preview=FORM     how the preview picture is shown: auto (default),
                     sixel, kitty, blocks, none, or window (an SDL window)
  --monitor=MONITOR  window: the simulated card's video output in a window of
                     its own, live or frozen, as the card's control monitor;
                     none (default)
  --help             show this help and exit
  --version          show the version and exit

Exit status: 0 after the operator quits, 2 for a bad option or an unusable
machine (no terminal, no port access, an unreadable source), 1 when a window
is asked for and there is no display.
)";
}

std::string version_text()
{
    return "framegrab 2.02\n";
}

}  // namespace app
