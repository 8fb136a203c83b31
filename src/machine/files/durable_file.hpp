// Files that appear under their name only once they are whole and on the disk: the bytes
// go to an unnamed file in the folder (O_TMPFILE), are flushed, and only then get the
// name. Where the file system has no unnamed files (vfat, some network file systems) a
// hidden temporary name beside the file stands in for it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace machine {

enum class TemporaryFile { unnamed_where_possible, named };

// Writes `bytes` as `name` in `folder`; 0 or an errno value. A file of that name is
// replaced only by a whole new one, keeps its permission bits, and is refused (EACCES,
// EPERM, EROFS) when opening it for writing would be; a folder of that name is EISDIR.
// Nothing of the new file is left on a failure. A stop signal does not cut it short: the
// callers look for one before they start a file. The folder itself is not flushed:
// sync_folder does that, once for all the files saved in it.
int write_durably(const std::string& folder, const std::string& name, std::span<const std::uint8_t> bytes,
                  TemporaryFile kind = TemporaryFile::unnamed_where_possible);

// Flushes the folder, so that the names given in it survive a power cut; 0 or an errno value.
int sync_folder(const std::string& folder);

}  // namespace machine
