/*
 * Resolves a DOS name to a host folder and a file name. The drive prefix picks the host folder,
 * the rest is cut into components, and each folder among them is matched to a host entry and
 * opened inside the one before it. The walk keeps those folders open, so ".." just drops the last
 * one. The final component is only looked up, never opened, so a file that does not exist yet
 * still resolves. Each failure ends the resolution early, with an errno value or the unmapped
 * letter in the result.
 */
#include "machine/files/dos_paths.hpp"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "machine/vga/cp437.hpp"

namespace machine {
namespace {

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

// The views point into `path`, which must outlive them. Runs of separators give no empty
// components: "a//b\c" yields a, b, c. The loop goes one step past the end to take the last one.
std::vector<std::string_view> components(std::string_view path)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || is_separator(path[i])) {
            if (i > start) {
                out.push_back(path.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return out;
}

// The folders walked so far, each open so that the next one is looked up inside it.
class FolderWalk {
public:
    FolderWalk() = default;
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;
    ~FolderWalk()
    {
        for (int fd : fds_) {
            ::close(fd);
        }
    }

    int enter(int at, const std::string& host_name)
    {
        // O_DIRECTORY makes a plain file on the way fail with ENOTDIR; a failed open leaves the
        // walk as it was.
        int fd = ::openat(at, host_name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return errno;
        }
        fds_.push_back(fd);
        names_.push_back(host_name);
        return 0;
    }
    void leave()
    {
        ::close(fds_.back());
        fds_.pop_back();
        names_.pop_back();
    }
    bool at_root() const { return fds_.size() == 1; }
    int current() const { return fds_.back(); }
    std::string path() const
    {
        std::string out = names_.front();
        for (std::size_t i = 1; i < names_.size(); ++i) {
            out += "/" + names_[i];
        }
        return out;
    }

private:
    std::vector<int> fds_;
    std::vector<std::string> names_;
};

}  // namespace

// Starts from the default C:, which `given` may override. With both 'c' and 'C' given, 'c' comes
// later in the map's order and wins.
DriveMap::DriveMap(const std::map<char, std::string>& given) : DriveMap()
{
    for (const auto& [letter, folder] : given) {
        folders_[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] = folder;
    }
}

DriveMap::Resolved DriveMap::resolve(const std::string& dos_name, FolderListings* listings) const
{
    Resolved out;
    std::string_view rest(dos_name);
    char letter = 'C';  // the current drive
    if (rest.size() >= 2 && static_cast<unsigned char>(rest[0]) < 0x80 &&
        std::isalpha(static_cast<unsigned char>(rest[0])) != 0 && rest[1] == ':') {
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
        rest.remove_prefix(2);
    }
    auto folder = folders_.find(letter);
    if (folder == folders_.end()) {
        out.unmapped_drive = letter;
        return out;
    }
    // Each drive has one directory here, its root: "C:x", "C:/x" and "/x" are one file.
    std::vector<std::string_view> parts = components(rest);
    // The empty test must come first, since back() needs a character: "C:" leaves `rest` empty.
    if (parts.empty() || is_separator(rest.back())) {
        out.error = EISDIR;
        return out;
    }
    std::string_view file = parts.back();
    parts.pop_back();
    std::string root = folder->second;
    // "/data//" becomes "/data", while "/" alone is kept.
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    FolderWalk walk;
    if (int error = walk.enter(AT_FDCWD, root); error != 0) {
        out.error = error;
        return out;
    }
    for (std::string_view part : parts) {
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            if (walk.at_root()) {
                out.error = ENOENT;  // above the drive's root there is nothing
                return out;
            }
            walk.leave();
            continue;
        }
        std::optional<std::string> entry = find_entry(walk.current(), part, listings, walk.path());
        if (!entry) {
            out.error = ENOENT;
            return out;
        }
        if (int error = walk.enter(walk.current(), *entry); error != 0) {
            out.error = error;
            return out;
        }
    }
    if (file == "." || file == "..") {
        out.error = EISDIR;
        return out;
    }
    out.folder = walk.path();
    // With no matching entry, the typed name is converted from code page 437 to UTF-8.
    out.name = find_entry(walk.current(), file, listings, out.folder).value_or(cp437::to_utf8(file));
    return out;
}

}  // namespace machine
