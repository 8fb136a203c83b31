// What a headless capture says on stderr: one updating line while it runs, when stderr is a
// terminal (frame n / N, frames per second, time left), and one summary line at the end.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace app {

class CaptureProgress {
public:
    // `show_line`: stderr is a terminal and the line is not silenced.
    CaptureProgress(std::FILE* out, bool show_line, long total);

    // `done` frames saved, `elapsed` since the run started; redrawn a few times a second.
    void update(long done, std::chrono::steady_clock::duration elapsed);
    // Takes the line away, so that a message that follows starts on a clean line.
    void clear();

    // "N frames saved to WHERE in 1.234 s (0.456 s of it opening the source)": the whole
    // run, and the part of it that `opened` (the source, the card) took to open.
    static std::string summary(long saved, const std::string& where, std::chrono::steady_clock::duration whole,
                               std::chrono::steady_clock::duration opening, const std::string& opened);
    // "00:01:05", or "--:--:--" before anything is known.
    static std::string clock_text(double seconds);

private:
    std::FILE* out_;
    bool show_;
    long total_;
    bool drawn_ = false;
    std::chrono::steady_clock::duration last_draw_{};
};

}  // namespace app
