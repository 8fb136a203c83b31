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
#include <regex>
#include <string>
#include <unistd.h>

#include "app/command_table.hpp"
#include "app/main_loop.hpp"
#include "machine/grabber/sim_card.hpp"
#include "machine/keyboard.hpp"
#include "pcx/pcx_reader.hpp"
#include "pcx/read_file.hpp"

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

// The name an atomic file writes to before it is renamed: "." + name + "." + six of
// mkostemp's characters. A saved series file (prefix + number + ".pcx") never has it.
bool temporary_name(const std::string& name)
{
    static const std::regex pattern(R"(\..+\.[A-Za-z0-9]{6})");
    return std::regex_match(name, pattern);
}

// A single-file save whose own name looks like a temporary file could not be told from
// a leftover one, so the sandbox keeps such names out.
bool ambiguous_save_name(const std::string& path)
{
    std::size_t slash = path.find_last_of("/\\:");
    return temporary_name(slash == std::string::npos ? path : path.substr(slash + 1));
}

// One folder for the whole process, removed when it ends normally.
class Sandbox {
public:
    Sandbox()
    {
        std::string pattern = (fs::temp_directory_path() / "framegrab-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        dir_ = pattern;
    }
    ~Sandbox()
    {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

const fs::path& sandbox()
{
    static const Sandbox box;
    return box.dir();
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
    frame::Frame frame;
    machine::DriveMap drives({{'C', dir.string()}});
    app::Program program{con, state, frame, bus, vga, clock, drives};
    try {
        app::start_up(program);
        while (state.running) {
            if (app::Command command = app::find_command(con.getch())) {
                command(program);
                check(vga.mode() == machine::VideoMode::text3);
                if (!inside_sandbox(state.the_path) || ambiguous_save_name(state.the_path)) {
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
        check(!temporary_name(name));  // no temporary file left behind
        std::vector<std::uint8_t> bytes;
        std::string error;
        check(pcx::read_whole_file(entry.path().string(), bytes, error));
        check(pcx::decode_pcx(bytes).error == pcx::PcxError::none);
    }
    return 0;
}
