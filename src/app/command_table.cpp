/*
 * Binds each command key to a small adapter that unpacks Program into the arguments its command
 * takes. One constant table serves both uses: it is handed out whole for the help text, and a key
 * code is searched in it for the function to run, which is returned rather than called.
 */
#include "app/command_table.hpp"

#include <algorithm>
#include <array>

#include "app/program.hpp"
#include "app/quit_command.hpp"
#include "card/gel_command.hpp"
#include "preview/preview_commands.hpp"
#include "saving/save_commands.hpp"
#include "text/translate.hpp"
#include "ui/config_dialog.hpp"

namespace app {
namespace {

card::CardLink card_of(const Program& p)
{
    return {p.bus, p.clock, p.frame_wait};
}

void gel(Program& p)
{
    card::gel_command(p.con, p.state, card_of(p));
    // Comes after gel_command has returned; no other adapter here makes this call.
    p.monitor_asked();
}

void save_one(Program& p)
{
    saving::save_one_command({p.con, p.state, p.frame, p.drives, p.report, p.format, p.native});
}

void acquire_series(Program& p)
{
    saving::acquire_series_command({p.con, p.state, p.frame, p.drives, p.report, p.format, p.native, p.camera},
                                   card_of(p));
}

void configure(Program& p)
{
    ui::config_command(p.con, p.state);
}

void single_frame(Program& p)
{
    preview::single_frame_command({p.con, p.state, p.frame, p.vga, card_of(p), p.report});
}

void continuous(Program& p)
{
    preview::continuous_command({p.con, p.state, p.frame, p.vga, card_of(p), p.report});
}

// The size must match the rows: a spare element would have key 0 and a null run. N_ only marks the
// texts, which keeps the table constexpr.
constexpr std::array<CommandRow, 7> kCommands{{
    {'G', gel, text::N_("freeze the live picture, or release it")},
    {'M', single_frame, text::N_("preview one frame")},
    {'B', continuous, text::N_("preview frames until a key is pressed")},
    {'U', save_one, text::N_("save the current frame in the format saved in")},
    {'A', acquire_series, text::N_("save a numbered series of frames (up to 999) in the format saved in")},
    {'C', configure, text::N_("configuration: the card's base address and the save directory")},
    {'Q', quit_command, text::N_("quit")},
}};

}  // namespace

std::span<const CommandRow> command_table()
{
    return kCommands;
}

Command find_command(int key)
{
    // For 'G' (71) the second test is 71 - 65 + 97 = 103, 'g'. The comparison is in int, so a key
    // code beyond char's range matches no row.
    const auto* row = std::find_if(kCommands.begin(), kCommands.end(),
                                   [key](const CommandRow& r) { return key == r.key || key == r.key - 'A' + 'a'; });
    return row != kCommands.end() ? row->run : nullptr;
}

}  // namespace app
