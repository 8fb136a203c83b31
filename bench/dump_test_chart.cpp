// Writes frames 0 to N-1 of the simulated card's test chart as raw 512 x 256 grey bytes,
// so that another encoder can be given exactly the frames a series saves.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "machine/grabber/video_source.hpp"

int main(int argc, char** argv)
{
    long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 999;
    machine::TestChart chart;
    std::vector<std::uint8_t> picture(frame::kFrameBytes);
    for (long n = 0; n < frames; ++n) {
        chart.render(static_cast<std::uint64_t>(n), machine::CardPicture(picture.data(), picture.size()));
        if (std::fwrite(picture.data(), 1, picture.size(), stdout) != picture.size()) {
            return 1;
        }
    }
    return 0;
}
