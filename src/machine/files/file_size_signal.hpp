// A file that reaches the file-size limit (ulimit -f) is a save that fails, not the end of
// the run: the kernel then sends SIGXFSZ, which would otherwise stop the program.
#pragma once

#include <csignal>

namespace machine {

// While one lives, SIGXFSZ raised on this thread is held, so that the write fails with
// EFBIG instead; when it goes, the signals held are dropped and the mask is as before.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld();
    ~FileSizeSignalHeld();
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    sigset_t before_{};
};

}  // namespace machine
