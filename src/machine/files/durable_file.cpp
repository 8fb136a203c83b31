#include "machine/files/durable_file.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "machine/write_all.hpp"

namespace machine {
namespace {

// An open descriptor, closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void adopt(int fd)
    {
        reset();
        fd_ = fd;
    }
    void reset()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

private:
    int fd_;
};

// ".img001.pcx.k3Xz9Q": hidden, and unlike any name the program gives.
std::string hidden_name(const std::string& name, unsigned attempt)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    auto seed = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    seed ^= static_cast<unsigned long long>(::getpid()) << 32;
    seed += attempt * 0x9E3779B97F4A7C15ULL;
    std::string out = "." + name + ".";
    for (int i = 0; i < 6; ++i) {
        out += kLetters[seed % (sizeof kLetters - 1)];
        seed /= sizeof kLetters - 1;
    }
    return out;
}

// Creates a new file under a hidden name in the folder, with the mode every new file gets.
int create_hidden(int dirfd, const std::string& name, std::string& hidden)
{
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        hidden = hidden_name(name, attempt);
        int fd = ::openat(dirfd, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Gives the unnamed file `fd` the name `name` in the folder.
int link_unnamed(int fd, int dirfd, const std::string& name)
{
    char proc_path[32];
    std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, proc_path, dirfd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    int error = errno;
    // Without /proc, a privileged process can still link the descriptor itself.
    if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0 &&
        ::linkat(fd, "", dirfd, name.c_str(), AT_EMPTY_PATH) == 0) {
        return 0;
    }
    return error;
}

// What the name stands for now: nothing (0 and `exists` false), a file that may be
// replaced (its mode in `mode`), or the reason it may not.
int check_target(int dirfd, const std::string& name, bool& exists, mode_t& mode)
{
    struct stat st {};
    exists = false;
    if (::fstatat(dirfd, name.c_str(), &st, 0) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    exists = true;
    if (S_ISDIR(st.st_mode)) {
        return EISDIR;
    }
    // The program would have opened the file for writing: what the kernel would refuse
    // then is refused now (a mode or owner for an ordinary user, an immutable file or a
    // read-only mount for anyone; root writes a 0444 file).
    if (::faccessat(dirfd, name.c_str(), W_OK, AT_EACCESS) != 0) {
        return errno;
    }
    mode = st.st_mode & 07777;
    return 0;
}

}  // namespace

int write_durably(const std::string& folder, const std::string& name, std::span<const std::uint8_t> bytes,
                  TemporaryFile kind)
{
    Fd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        return errno;
    }
    bool replacing = false;
    mode_t old_mode = 0;
    if (int error = check_target(dir.get(), name, replacing, old_mode); error != 0) {
        return error;
    }

    std::string hidden;  // empty while the file has no name
    Fd file;
    if (kind == TemporaryFile::unnamed_where_possible) {
        file.adopt(::openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    }
    if (file.get() < 0) {
        int error = errno;
        bool unsupported = kind == TemporaryFile::named || error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
        if (!unsupported) {
            return error;
        }
        file.adopt(create_hidden(dir.get(), name, hidden));
        if (file.get() < 0) {
            return errno;
        }
    }
    auto discard = [&](int error) {
        file.reset();
        if (!hidden.empty()) {
            ::unlinkat(dir.get(), hidden.c_str(), 0);
        }
        return error;
    };

    if (int error = write_all(file.get(), bytes); error != 0) {
        return discard(error);
    }
    if (replacing && ::fchmod(file.get(), old_mode) != 0) {
        return discard(errno);
    }
    // The bytes are on the disk before any name leads to them.
    if (::fdatasync(file.get()) != 0) {
        return discard(errno);
    }
    if (hidden.empty()) {
        if (!replacing) {
            int error = link_unnamed(file.get(), dir.get(), name);
            if (error == 0) {
                return 0;
            }
            if (error != EEXIST) {
                return discard(error);
            }
            // Someone made a file of that name meanwhile: it is replaced like any other.
            if (error = check_target(dir.get(), name, replacing, old_mode); error != 0) {
                return discard(error);
            }
            // Gone again already: the file keeps the mode it was made with.
            if (replacing && ::fchmod(file.get(), old_mode) != 0) {
                return discard(errno);
            }
        }
        // link cannot replace a name: the whole file gets a hidden one, then takes the
        // old file's place in one step.
        int error = EEXIST;
        std::string staged;
        for (unsigned attempt = 0; error == EEXIST && attempt < 100; ++attempt) {
            staged = hidden_name(name, attempt);
            error = link_unnamed(file.get(), dir.get(), staged);
        }
        if (error != 0) {
            return discard(error);
        }
        hidden = staged;
    }
    if (::renameat(dir.get(), hidden.c_str(), dir.get(), name.c_str()) != 0) {
        return discard(errno);
    }
    hidden.clear();
    return 0;
}

int sync_folder(const std::string& folder)
{
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        return errno;
    }
    // Some file systems cannot flush a folder, and say so; there is nothing more to do there.
    if (::fsync(dir.get()) != 0 && errno != EINVAL) {
        return errno;
    }
    return 0;
}

}  // namespace machine
