// The command line: it chooses the machine around the program, never what the program does.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "machine/bus/card_registers.hpp"

namespace app {

enum class CardKind { sim, isa };
enum class Timing { pal, ntsc, instant };
enum class PreviewForm { automatic, sixel, kitty, blocks, none, window };
enum class MonitorKind { none, window };

struct Options {
    CardKind card = CardKind::sim;
    std::uint16_t sim_base = machine::card_registers::kDefaultBase;  // where the simulated card answers
    std::optional<long> sim_fail_after;  // frames the simulated card delivers before it dies
    std::string source = "test";
    Timing timing = Timing::pal;
    std::map<char, std::string> drives;  // upper-case DOS drive letter -> host folder
    PreviewForm preview = PreviewForm::automatic;
    MonitorKind monitor = MonitorKind::none;
};

struct ParsedCommandLine {
    enum class Action { run, help, version, error } action = Action::run;
    Options options;
    std::string error;  // one line, for Action::error
};

ParsedCommandLine parse_command_line(const std::vector<std::string>& args);

std::string usage_text();
std::string version_text();

}  // namespace app
