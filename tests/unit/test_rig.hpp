// A whole machine for one test: scripted keyboard, no terminal, a manual clock, a fresh
// run state and frame, and readers for the emulated screen.
#pragma once

#include <string>

#include "app/program.hpp"
#include "console/console.hpp"
#include "frame/frame.hpp"
#include "machine/bus/port_bus.hpp"
#include "machine/clock.hpp"
#include "machine/files/dos_paths.hpp"
#include "machine/keyboard.hpp"
#include "machine/vga/cp437.hpp"
#include "machine/vga/display.hpp"
#include "machine/vga/vga.hpp"
#include "settings/run_state.hpp"

struct TestRig {
    machine::Vga vga;
    machine::ScriptedKeyboard keyboard;
    machine::NullDisplay display;
    console::Console con{vga, keyboard, display};
    machine::PortBus bus;
    machine::ManualClock clock;
    settings::RunState state;
    frame::Frame frame;
    machine::DriveMap drives;
    app::Program program{con, state, frame, bus, vga, clock, drives};

    TestRig() { vga.attach(bus); }

    // Row y (from 1) of the text screen as UTF-8, all 80 cells.
    std::string row(int y) const
    {
        std::string bytes;
        for (int x = 0; x < machine::TextScreen::kColumns; ++x) {
            bytes += static_cast<char>(vga.text().at(x, y - 1));
        }
        return machine::cp437::glyphs_to_utf8(bytes);
    }

    // Row y with trailing blanks removed.
    std::string text(int y) const
    {
        std::string r = row(y);
        r.erase(r.find_last_not_of(' ') + 1);
        return r;
    }

    // The cursor as (column, row) from 1.
    std::pair<int, int> cursor() const { return {vga.text().cursor_column() + 1, vga.text().cursor_row() + 1}; }
};

// `text` placed at column x (from 1) of an otherwise blank 80-column row, trailing blanks removed.
inline std::string at_column(int x, const std::string& text)
{
    return std::string(static_cast<std::size_t>(x - 1), ' ') + text;
}
