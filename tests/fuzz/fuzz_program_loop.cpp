// libFuzzer target: the whole program loop on random keys, against the simulated card in
// instant timing, saving into a temporary folder. Every command must return to the key
// read in text mode, and every file written must be a complete PCX file in that folder.
//
// The harness is a sandbox: C: is the temporary folder, and after each command a save
// directory that would leave it (another drive, a host path, "..") is put back to "C:/". The dialog itself is fuzzed as
// it is; only where its result points is fenced in, so that a fuzzer run as root cannot write over the machine.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/command_table.hpp"
#include "app/main_loop.hpp"
#include "format/pcx_reader.hpp"
#include "format/read_file.hpp"
#include "machine/card/sim_card.hpp"
#include "machine/keyboard.hpp"

namespace {

namespace fs = std::filesystem;

void check(bool ok)
{
    if (!ok) {
        std::abort();
    }
}

// Like the scripted keyboard, but a continuous preview polling an empty script ends it too.
class FuzzKeyboard final : public machine::Keyboard {
public:
    FuzzKeyboard(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    int read_key() override
    {
        if (pos_ == size_) {
            throw machine::ScriptEnded();
        }
        return data_[pos_++];
    }
    bool key_waiting() override
    {
        if (pos_ == size_) {
            throw machine::ScriptEnded();
        }
        // Every fourth poll finds the next key: B shows a few frames, not one.
        return ++polls_ % 4 == 0;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    unsigned polls_ = 0;
};

bool inside_sandbox(const std::string& path)
{
    return path.size() >= 2 && (path[0] == 'C' || path[0] == 'c') && path[1] == ':' &&
           path.find("..") == std::string::npos;
}

const fs::path& sandbox()
{
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "framegrab-fuzz-XXXXXX").string();
        return fs::path(::mkdtemp(pattern.data()));
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path& dir = sandbox();
    for (const auto& entry : fs::directory_iterator(dir)) {
        fs::remove_all(entry.path());
    }
    fs::create_directory(dir / "capture");

    machine::ManualClock clock(std::chrono::microseconds(100));  // the status bound passes quickly
    machine::PortBus bus;
    machine::Vga vga;
    vga.attach(bus);
    machine::SimCard sim({768, machine::VideoTiming::instant(), 3}, std::make_unique<machine::TestChart>(), clock);
    sim.attach(bus);
    FuzzKeyboard keyboard(data, size);
    machine::NullDisplay display;
    console::Console con(vga, keyboard, display);
    settings::RunState state;
    settings::Frame frame;
    machine::DriveMap drives({{'C', dir.string()}});
    app::Program program{con, state, frame, bus, vga, clock, drives};
    try {
        app::start_up(program);
        while (state.running) {
            if (app::Command command = app::find_command(con.getch())) {
                command(program);
                check(vga.mode() == machine::VideoMode::text3);
                if (!inside_sandbox(state.the_path)) {
                    state.the_path = "C:/";
                }
            }
        }
    } catch (const machine::ScriptEnded&) {
    }

    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_directory()) {
            continue;
        }
        std::string name = entry.path().filename().string();
        check(name.empty() || name[0] != '.');  // no temporary file left behind
        std::vector<std::uint8_t> bytes;
        std::string error;
        check(format::read_whole_file(entry.path().string(), bytes, error));
        check(format::decode_pcx(bytes).error == format::PcxError::none);
    }
    return 0;
}
