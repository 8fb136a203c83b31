// A file to be written: the host folder it goes in and its name there, already resolved,
// and the name its user knows it by.
#pragma once

#include <string>

#include "base/result.hpp"

namespace saving {

struct FileTarget {
    std::string folder;  // the host folder (UTF-8, or whatever bytes the file system holds)
    std::string name;    // the file's name in it
    std::string host_path() const { return folder + "/" + name; }
};

// A file of a run as its user named it, and where that is on the host, or why it is nowhere.
struct NamedFile {
    std::string shown;  // a DOS name for A, the path as typed for -o
    base::Result<FileTarget> target;
};

}  // namespace saving
