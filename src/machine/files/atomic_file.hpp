// A file that appears under its name only once it is completely written: the bytes go to
// a temporary file beside it, which replaces the final name when every write and the
// close succeeded, and is removed otherwise. An earlier file of that name is left as it
// was until then.
#pragma once

#include <memory>
#include <string>

#include "machine/files/byte_writer.hpp"
#include "machine/files/fd_sink.hpp"

namespace machine {

class AtomicFile {
public:
    // Creates the temporary file; 0 or an errno value.
    int create(const std::string& path);
    ByteWriter& writer() { return *writer_; }
    // Flushes, closes and renames; 0 or an errno value. The temporary file is gone after
    // either. A pending stop signal discards the file and raises Stopped.
    int commit();

    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

private:
    void discard();

    std::string path_;
    std::string temp_path_;
    int fd_ = -1;
    std::unique_ptr<FdSink> sink_;
    std::unique_ptr<ByteWriter> writer_;
};

}  // namespace machine
