// libFuzzer target: --source on any bytes, under any of the names that choose how the
// libraries read a file. A refusal must name the file in one line; an accepted source
// must give whole pictures, a video several in turn.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/source_setup.hpp"

namespace {

constexpr std::array<const char*, 8> kExtensions = {".png", ".jpg", ".pgm", ".mp4", ".tiff", ".gif", ".pcx", ""};

// One file per extension for the whole run, removed when the fuzzer exits.
std::string path_for(std::size_t extension)
{
    static const std::string stem = "/tmp/fuzz_source-" + std::to_string(::getpid());
    static const bool cleanup_registered = [] {
        std::atexit([] {
            for (const char* ext : kExtensions) {
                std::remove((stem + ext).c_str());
            }
        });
        return true;
    }();
    (void)cleanup_registered;
    return stem + kExtensions[extension];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string path = path_for(data[0] % kExtensions.size());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    static const machine::SteadyClock clock;
    auto source = app::open_source(path, machine::VideoTiming::instant(), clock);
    if (!source) {
        const std::string& error = source.error().reason;
        if (error.find(path) == std::string::npos || error.find('\n') != std::string::npos) {
            std::abort();
        }
        return 0;
    }
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(frame::kFrameWidth) * frame::kFrameHeight);
    for (std::uint64_t frame = 0; frame < 4; ++frame) {
        (*source)->render(frame, machine::CardPicture(picture.data(), picture.size()));
    }
    return 0;
}
