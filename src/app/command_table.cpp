#include "app/command_table.hpp"

#include <array>
#include <utility>

#include "app/quit_command.hpp"
#include "card/gel_command.hpp"

namespace app {
namespace {

void gel(Program& p)
{
    card::gel_command(p.con, p.state, {p.bus, p.clock});
}

constexpr std::array<std::pair<int, Command>, 4> kCommands = {{
    {'G', gel},
    {'g', gel},
    {'Q', quit_command},
    {'q', quit_command},
}};

}  // namespace

Command find_command(int key)
{
    for (const auto& [code, command] : kCommands) {
        if (code == key) {
            return command;
        }
    }
    return nullptr;
}

}  // namespace app
