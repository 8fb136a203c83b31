#include "machine/files/dos_paths.hpp"

#include <algorithm>
#include <cctype>

#include "machine/vga/cp437.hpp"

namespace machine {

DriveMap::DriveMap(const std::map<char, std::string>& given) : DriveMap()
{
    for (const auto& [letter, folder] : given) {
        folders_[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] = folder;
    }
}

DriveMap::Resolved DriveMap::resolve(const std::string& dos_name) const
{
    Resolved out;
    bool drive = dos_name.size() >= 2 && std::isalpha(static_cast<unsigned char>(dos_name[0])) != 0 &&
                 static_cast<unsigned char>(dos_name[0]) < 0x80 && dos_name[1] == ':';
    if (!drive) {
        out.host_path = cp437::to_utf8(dos_name);
        return out;
    }
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(dos_name[0])));
    auto folder = folders_.find(letter);
    if (folder == folders_.end()) {
        out.unmapped_drive = letter;
        return out;
    }
    std::string rest = dos_name.substr(2);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    // "C:x" and "C:/x" both land in the drive's folder: each drive has one directory here.
    std::string base = folder->second;
    if (base.empty() || base.back() != '/') {
        base += '/';
    }
    if (!rest.empty() && rest.front() == '/') {
        rest.erase(0, 1);
    }
    out.host_path = base + cp437::to_utf8(rest);
    return out;
}

}  // namespace machine
