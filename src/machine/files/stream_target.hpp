// What an existing name a capture would write stands for: a file, replaced whole; a stream
// to write into (a FIFO, the null device, the open file that is the process's standard
// output); or something no capture writes (a folder, a device, a socket). And a stream
// opened for writing without waiting past a stop.
#pragma once

#include <string>
#include <sys/stat.h>

#include "base/result.hpp"

namespace machine {

enum class TargetKind {
    absent,           // nothing has the name: a new file
    file,             // a regular file: replaced whole, never written into
    fifo,             // written into, once a reader has it open
    null_device,      // written into
    standard_output,  // the process's standard output, whatever it is: written through it
    refused,          // written neither way
};

struct Target {
    TargetKind kind = TargetKind::absent;
    const char* what = "";  // what it is, for a refusal: "a folder", "a socket", ...
    dev_t device = 0;       // which file it is, when it exists
    ino_t inode = 0;

    bool exists() const { return kind != TargetKind::absent; }
    bool is_stream() const
    {
        return kind == TargetKind::fifo || kind == TargetKind::null_device || kind == TargetKind::standard_output;
    }
    bool same_file(const Target& other) const
    {
        return exists() && other.exists() && device == other.device && inode == other.inode;
    }
};

// What `name` in the folder `dirfd` stands for (AT_FDCWD: a path from the current folder),
// following symbolic links as opening it would; the errno when it cannot be looked at.
base::Result<Target> look_at_target(int dirfd, const std::string& name);
// The same for what stat gave.
Target target_of(const struct stat& status);

// A FIFO or the null device opened for writing. A FIFO is waited on until it has a reader,
// or until a stop signal comes (then EINTR); the descriptor is the caller's, non-blocking
// (write it with write_until_stop).
base::Result<int> open_stream(const std::string& path);

}  // namespace machine
