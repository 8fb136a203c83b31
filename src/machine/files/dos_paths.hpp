// machine/files: DOS drives and paths, atomic files, byte writers and file sinks.
// DOS file names on the host: "C:/capture/img001.pcx" names a file in the folder that
// drive C: stands for; any other name is a host path as it stands.
#pragma once

#include <map>
#include <string>

namespace machine {

class DriveMap {
public:
    // C: is the current directory unless told otherwise.
    DriveMap() : folders_{{'C', "."}} {}
    explicit DriveMap(const std::map<char, std::string>& given);

    struct Resolved {
        std::string host_path;  // UTF-8, empty when `unmapped_drive` is set
        char unmapped_drive = 0;
    };

    // `dos_name` is in code page 437, as the operator typed it. In a drive name "\" is a
    // separator like "/".
    Resolved resolve(const std::string& dos_name) const;

private:
    std::map<char, std::string> folders_;  // upper-case letter -> host folder
};

}  // namespace machine
