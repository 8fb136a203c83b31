/*
 * Tells a refusal by the folder from one by the file, judging by the effective user's rights.
 */
#include "machine/files/folder_protection.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace machine {

bool folder_protects(const std::string& folder, const std::string& name)
{
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) {
        return false;
    }
    struct stat file {};
    const std::string path = folder + "/" + name;
    const bool exists = ::stat(path.c_str(), &file) == 0;
    if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return false;
    }
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return true;
    }
    // Root (CAP_FOWNER) is held back by no sticky folder.
    const uid_t me = ::geteuid();
    // In a sticky folder owned by uid 0, uid 1000 may not replace a file of uid 1001, but may
    // replace its own or add a new name.
    return exists && (dir.st_mode & S_ISVTX) != 0 && me != 0 && me != file.st_uid && me != dir.st_uid;
}

}  // namespace machine
