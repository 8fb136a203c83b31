// Writes N copies of one of the encoding benchmarks' frames (flat, noisy or camera) as raw
// 512 x 256 grey bytes, rows 0-255 in order, so that ffmpeg can be given the same frames.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frames.hpp"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: dump_bench_frames flat|noisy|camera [FRAMES]\n");
        return 2;
    }
    frame::Frame frame;
    if (std::strcmp(argv[1], "flat") == 0) {
        frame = flat_frame();
    } else if (std::strcmp(argv[1], "noisy") == 0) {
        frame = noisy_frame();
    } else if (std::strcmp(argv[1], "camera") == 0) {
        frame = camera_like_frame();
    } else {
        std::fprintf(stderr, "dump_bench_frames: unknown frame %s\n", argv[1]);
        return 2;
    }
    long frames = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 500;
    for (long n = 0; n < frames; ++n) {
        if (std::fwrite(frame.imagehi.data(), 1, frame.imagehi.size(), stdout) != frame.imagehi.size() ||
            std::fwrite(frame.imagelow.data(), 1, frame.imagelow.size(), stdout) != frame.imagelow.size()) {
            return 1;
        }
    }
    return 0;
}
