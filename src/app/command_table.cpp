#include "app/command_table.hpp"

#include <array>
#include <utility>

#include "app/quit_command.hpp"
#include "card/gel_command.hpp"
#include "preview/preview_commands.hpp"
#include "saving/save_commands.hpp"
#include "ui/config_dialog.hpp"

namespace app {
namespace {

void gel(Program& p)
{
    card::gel_command(p.con, p.state, {p.bus, p.clock});
    p.monitor_asked();
}

void save_one(Program& p)
{
    saving::save_one_command({p.con, p.state, p.frame, p.drives, p.report, p.format});
}

void acquire_series(Program& p)
{
    saving::acquire_series_command({p.con, p.state, p.frame, p.drives, p.report, p.format}, {p.bus, p.clock});
}

void configure(Program& p)
{
    ui::config_command(p.con, p.state);
}

void single_frame(Program& p)
{
    preview::single_frame_command({p.con, p.state, p.frame, p.vga, {p.bus, p.clock}, p.report});
}

void continuous(Program& p)
{
    preview::continuous_command({p.con, p.state, p.frame, p.vga, {p.bus, p.clock}, p.report});
}

constexpr std::array<std::pair<int, Command>, 14> kCommands = {{
    {'A', acquire_series},
    {'a', acquire_series},
    {'B', continuous},
    {'b', continuous},
    {'C', configure},
    {'c', configure},
    {'G', gel},
    {'g', gel},
    {'M', single_frame},
    {'m', single_frame},
    {'Q', quit_command},
    {'q', quit_command},
    {'U', save_one},
    {'u', save_one},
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
