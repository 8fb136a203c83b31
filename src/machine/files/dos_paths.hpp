// DOS file names on the host: "C:/capture/img001.pcx" names a file in the folder that
// drive C: stands for. DOS rules throughout: "/" and "\" both separate, a name without a
// drive is on C:, "." and ".." are resolved inside the drive and never climb above its
// root, and existing folders and files are found whatever their case.
#pragma once

#include <map>
#include <string>

#include "machine/files/dos_name_match.hpp"

namespace machine {

class DriveMap {
public:
    // C: is the current directory unless told otherwise.
    DriveMap() : folders_{{'C', "."}} {}
    explicit DriveMap(const std::map<char, std::string>& given);

    struct Resolved {
        int error = 0;            // an errno value when the name leads nowhere
        char unmapped_drive = 0;  // set when the drive letter stands for no folder
        std::string folder;       // the host folder the file is in (UTF-8)
        std::string name;         // the file's host name: an existing entry's, or as typed
        std::string host_path() const { return folder + "/" + name; }
    };

    // `dos_name` is in code page 437, as the operator typed it. The folders on the way
    // must exist (ENOENT, or ENOTDIR for a file among them); a name that ends in a
    // separator, "." or ".." names a folder (EISDIR). With `listings`, each folder is read
    // for names in another case only once.
    Resolved resolve(const std::string& dos_name, FolderListings* listings = nullptr) const;

private:
    std::map<char, std::string> folders_;  // upper-case letter -> host folder
};

}  // namespace machine
