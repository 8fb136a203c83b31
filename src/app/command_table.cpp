#include "app/command_table.hpp"

#include <array>
#include <utility>

#include "app/quit_command.hpp"

namespace app {
namespace {

constexpr std::array<std::pair<int, Command>, 2> kCommands = {{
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
