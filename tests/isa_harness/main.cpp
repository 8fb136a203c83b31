// Runs the unmodified framegrab (or any program) as if a frame-grabber card sat on the
// host's ISA bus: the simulated card model answers the real-card port instructions.
// Usage: isa_harness [--base=N] [--user=UID:GID] PROGRAM [ARGS...]. Ends as the program
// ends.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>

#include "machine/bus/port_bus.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/sim_card.hpp"
#include "port_trap.hpp"

namespace {

// A picture a test can compute: pixel (x, y) of frame f is (x + 2y + 16f) mod 256, so a
// saved file tells which frame it holds.
class CountedFrames final : public machine::VideoSource {
public:
    void render(std::uint64_t frame, machine::CardPicture out) override
    {
        for (int y = 0; y < frame::kFrameHeight; ++y) {
            for (int x = 0; x < frame::kFrameWidth; ++x) {
                out[static_cast<std::size_t>(y) * frame::kFrameWidth + static_cast<std::size_t>(x)] =
                    static_cast<std::uint8_t>(x + 2 * y + 16 * static_cast<int>(frame % 16));
            }
        }
    }
};

// LeakSanitizer stops the world with ptrace, which a traced program cannot do.
void no_leak_check_under_trace()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string merged = options != nullptr && *options != '\0' ? std::string(options) + ":" : std::string();
    merged += "detect_leaks=0";
    setenv("ASAN_OPTIONS", merged.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv)
{
    int first = 1;
    long base = 768;
    std::optional<isa_harness::RunAs> run_as;
    bool usable = true;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        unsigned uid = 0;
        unsigned gid = 0;
        if (std::strncmp(argv[first], "--base=", 7) == 0) {
            base = std::strtol(argv[first] + 7, nullptr, 0);
        } else if (std::sscanf(argv[first], "--user=%u:%u", &uid, &gid) == 2) {
            run_as = isa_harness::RunAs{uid, gid};
        } else {
            usable = false;
        }
    }
    if (!usable || first >= argc || base < 0x300 || base > 0x31C) {
        std::fprintf(stderr, "usage: isa_harness [--base=768] [--user=UID:GID] PROGRAM [ARGS...]\n");
        return 2;
    }
    no_leak_check_under_trace();
    // The terminal's keys are for the program: the harness lives as long as it does.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGQUIT, SIG_IGN);

    machine::SteadyClock clock;
    machine::PortBus bus;
    machine::SimCard card({static_cast<std::uint16_t>(base), machine::VideoTiming::instant(), std::nullopt},
                          std::make_unique<CountedFrames>(), clock);
    card.attach(bus);
    int status = isa_harness::run_trapped(argv + first, run_as, bus);
    if (status == -1) {
        std::perror("isa_harness");
        return 127;
    }
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        std::raise(WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}
