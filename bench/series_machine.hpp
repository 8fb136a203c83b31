// The machine a benchmark runs command A on: the simulated card at instant timing with the
// test chart, drive C: on a fresh folder, and the series of 999 images typed at its prompts.
// The folder is $FRAMEGRAB_BENCH_DIR, else $TMPDIR, else /tmp.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <unistd.h>
#include <utility>

#include "console/console.hpp"
#include "frame/frame.hpp"
#include "iterations.hpp"
#include "machine/bus/port_bus.hpp"
#include "machine/clock.hpp"
#include "machine/files/dos_paths.hpp"
#include "machine/grabber/sim_card.hpp"
#include "machine/keyboard.hpp"
#include "machine/vga/display.hpp"
#include "machine/vga/vga.hpp"
#include "machine/work_report.hpp"
#include "saving/save_commands.hpp"
#include "settings/run_state.hpp"

namespace bench {

inline std::filesystem::path bench_folder(const char* leaf)
{
    const char* given = std::getenv("FRAMEGRAB_BENCH_DIR");
    if (given == nullptr) {
        given = std::getenv("TMPDIR");
    }
    return std::filesystem::path(given != nullptr ? given : "/tmp") / leaf;
}

// An empty folder, its emptying on the disk already: a timing that follows it does not
// pay for the previous run's files.
inline void empty_folder(const std::filesystem::path& dir)
{
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

struct SeriesMachine {
    const int images = series_images();

    explicit SeriesMachine(std::filesystem::path folder)
        : dir(std::move(folder)),
          sim({768, machine::VideoTiming::instant(), std::nullopt}, std::make_unique<machine::TestChart>(), clock),
          drives({{'C', dir.string()}})
    {
        sim.attach(bus);
    }
    SeriesMachine(const SeriesMachine&) = delete;
    SeriesMachine& operator=(const SeriesMachine&) = delete;
    ~SeriesMachine() { std::filesystem::remove_all(dir); }

    // An empty folder, so that every series writes new files.
    void fresh_folder() const { empty_folder(dir); }

    void series(machine::WorkReport& report = machine::no_work_report())
    {
        machine::ScriptedKeyboard keyboard;
        keyboard.type(std::to_string(images) + "\nabc\ny");
        console::Console con(vga, keyboard, display);
        settings::RunState run;
        run.the_path = "C:/";
        frame::Frame frame;
        saving::acquire_series_command({con, run, frame, drives, report}, {bus, clock});
    }

    std::filesystem::path dir;
    machine::SteadyClock clock;
    machine::PortBus bus;
    machine::SimCard sim;
    machine::Vga vga;
    machine::NullDisplay display;
    machine::DriveMap drives;
};

}  // namespace bench
