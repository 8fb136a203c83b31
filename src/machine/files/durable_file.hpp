// Files that appear under their name only once they are whole and on the disk: the bytes
// go to an unnamed file in the folder (O_TMPFILE), are flushed, and only then get the
// name. Where the file system has no unnamed files (vfat, some network file systems) a
// hidden temporary name beside the file stands in for it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <sys/types.h>

namespace machine {

enum class TemporaryFile { unnamed_where_possible, named };

// What becomes of a file that has the name already, also one that appears while the new
// file is written: replaced by the whole new one, or kept (the new one then fails with
// EEXIST, and is never put in its place).
enum class ExistingName { replaced, kept };

// Whether write_unnamed flushes the file itself, or leaves that to its caller, who flushes
// many at once (flush_file_system) before it names any of them.
enum class Flush { file, by_caller };

// Writes `bytes` as `name` in `folder`; 0 or an errno value. A file of that name is
// replaced only by a whole new one, keeps its permission bits, and is refused (EACCES,
// EPERM, EROFS) when opening it for writing would be; a folder of that name is EISDIR,
// and anything else that is not a regular file (a FIFO, a device, a socket) EEXIST: it
// is never replaced. Nothing of the new file is left on a failure. A stop signal does not
// cut it short: the callers look for one before they start a file. The folder itself is
// not flushed: sync_folder does that, once for all the files saved in it.
int write_durably(const std::string& folder, const std::string& name, std::span<const std::uint8_t> bytes,
                  TemporaryFile kind = TemporaryFile::unnamed_where_possible,
                  ExistingName existing = ExistingName::replaced);

// A whole file whose bytes are on the disk and which has no name yet: write_durably in two
// halves, so that files flushed side by side can be named in an order of the caller's.
class FlushedFile {
public:
    FlushedFile() = default;
    FlushedFile(FlushedFile&& other) noexcept;
    FlushedFile& operator=(FlushedFile&& other) noexcept;
    FlushedFile(const FlushedFile&) = delete;
    FlushedFile& operator=(const FlushedFile&) = delete;
    // A file never named leaves nothing behind.
    ~FlushedFile() { drop(); }

    // Gives the file the name it was written for, replacing an earlier file as
    // write_durably does; 0 or an errno value. Either way the file is no longer held.
    int give_name();
    // Lets the file go unnamed.
    void drop();
    // Flushes the whole file system the file is on, this file's bytes with every other
    // file's written so far (syncfs); 0 or an errno value.
    int flush_file_system() const;

private:
    friend int write_unnamed(const std::string& folder, const std::string& name, std::span<const std::uint8_t> bytes,
                             FlushedFile& out, TemporaryFile kind, ExistingName existing, Flush flush);
    int name_it();
    int name_hidden();

    int dir_ = -1;
    int file_ = -1;
    std::string name_;
    std::string hidden_;  // the file's name while it has no other (no unnamed files there)
    bool replacing_ = false;
    ExistingName existing_ = ExistingName::replaced;
    mode_t mode_ = 0;
};

// write_durably's first half: the same checks and the same file, flushed (unless `flush`
// leaves it to the caller), held in `out` without its name; 0 or an errno value (then
// nothing is held and nothing left).
int write_unnamed(const std::string& folder, const std::string& name, std::span<const std::uint8_t> bytes,
                  FlushedFile& out, TemporaryFile kind = TemporaryFile::unnamed_where_possible,
                  ExistingName existing = ExistingName::replaced, Flush flush = Flush::file);

// Flushes the folder, so that the names given in it survive a power cut; 0 or an errno value.
int sync_folder(const std::string& folder);

}  // namespace machine
