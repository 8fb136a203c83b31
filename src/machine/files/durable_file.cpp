#include "machine/files/durable_file.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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
int check_target(int dirfd, const std::string& name, ExistingName existing, bool& exists, mode_t& mode)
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
    // A FIFO, a device or a socket is no file to put a new one in the place of; and a file
    // that must be kept is kept.
    if (!S_ISREG(st.st_mode) || existing == ExistingName::kept) {
        return EEXIST;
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

int write_unnamed(const std::string& folder, const std::string& name, std::span<const std::uint8_t> bytes,
                  FlushedFile& out, TemporaryFile kind, ExistingName existing, Flush flush)
{
    out.drop();
    FlushedFile f;
    f.dir_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (f.dir_ < 0) {
        return errno;
    }
    f.name_ = name;
    f.existing_ = existing;
    if (int error = check_target(f.dir_, name, existing, f.replacing_, f.mode_); error != 0) {
        return error;
    }
    if (kind == TemporaryFile::unnamed_where_possible) {
        f.file_ = ::openat(f.dir_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    }
    if (f.file_ < 0) {
        int error = errno;
        bool unsupported = kind == TemporaryFile::named || error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
        if (!unsupported) {
            return error;
        }
        f.file_ = create_hidden(f.dir_, name, f.hidden_);
        if (f.file_ < 0) {
            return errno;
        }
    }
    // On any failure below, `f` goes and takes the file with it.
    if (int error = write_all(f.file_, bytes); error != 0) {
        return error;
    }
    if (f.replacing_ && ::fchmod(f.file_, f.mode_) != 0) {
        return errno;
    }
    // The bytes are on the disk before any name leads to them.
    if (flush == Flush::file && ::fdatasync(f.file_) != 0) {
        return errno;
    }
    out = std::move(f);
    return 0;
}

FlushedFile::FlushedFile(FlushedFile&& other) noexcept
    : dir_(std::exchange(other.dir_, -1)), file_(std::exchange(other.file_, -1)), name_(std::move(other.name_)),
      hidden_(std::move(other.hidden_)), replacing_(other.replacing_), existing_(other.existing_), mode_(other.mode_)
{
    other.hidden_.clear();
}

FlushedFile& FlushedFile::operator=(FlushedFile&& other) noexcept
{
    if (this != &other) {
        drop();
        dir_ = std::exchange(other.dir_, -1);
        file_ = std::exchange(other.file_, -1);
        name_ = std::move(other.name_);
        hidden_ = std::move(other.hidden_);
        other.hidden_.clear();
        replacing_ = other.replacing_;
        existing_ = other.existing_;
        mode_ = other.mode_;
    }
    return *this;
}

void FlushedFile::drop()
{
    if (file_ >= 0) {
        ::close(file_);
        file_ = -1;
    }
    if (!hidden_.empty()) {
        ::unlinkat(dir_, hidden_.c_str(), 0);
        hidden_.clear();
    }
    if (dir_ >= 0) {
        ::close(dir_);
        dir_ = -1;
    }
}

int FlushedFile::flush_file_system() const
{
    if (file_ < 0) {
        return EBADF;
    }
    return ::syncfs(file_) == 0 ? 0 : errno;
}

int FlushedFile::give_name()
{
    if (file_ < 0) {
        return EBADF;
    }
    int error = name_it();
    drop();  // named or not, nothing of it is left behind but the name
    return error;
}

int FlushedFile::name_it()
{
    if (hidden_.empty()) {
        if (!replacing_) {
            // link never replaces a name: a file that took it meanwhile stays, when it must.
            int error = link_unnamed(file_, dir_, name_);
            if (error != EEXIST || existing_ == ExistingName::kept) {
                return error;
            }
            // Someone made a file of that name meanwhile: it is replaced like any other.
            if (error = check_target(dir_, name_, existing_, replacing_, mode_); error != 0) {
                return error;
            }
            // Gone again already: the file keeps the mode it was made with.
            if (replacing_ && ::fchmod(file_, mode_) != 0) {
                return errno;
            }
        }
        // link cannot replace a name: the whole file gets a hidden one, then takes the
        // old file's place in one step.
        int error = EEXIST;
        std::string staged;
        for (unsigned attempt = 0; error == EEXIST && attempt < 100; ++attempt) {
            staged = hidden_name(name_, attempt);
            error = link_unnamed(file_, dir_, staged);
        }
        if (error != 0) {
            return error;
        }
        hidden_ = staged;
    }
    return name_hidden();
}

// The hidden name becomes the file's own in one step.
int FlushedFile::name_hidden()
{
    if (existing_ == ExistingName::kept) {
        // Without replacing: a file that took the name after the check is kept.
        if (::renameat2(dir_, hidden_.c_str(), dir_, name_.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno != EINVAL) {
                return errno;
            }
            // A file system that cannot say so in a rename: a link fails on a name too.
            if (::linkat(dir_, hidden_.c_str(), dir_, name_.c_str(), 0) != 0) {
                return errno;
            }
            ::unlinkat(dir_, hidden_.c_str(), 0);
        }
    } else if (::renameat(dir_, hidden_.c_str(), dir_, name_.c_str()) != 0) {
        return errno;
    }
    hidden_.clear();
    return 0;
}

int write_durably(const std::string& folder, const std::string& name, std::span<const std::uint8_t> bytes,
                  TemporaryFile kind, ExistingName existing)
{
    FlushedFile file;
    if (int error = write_unnamed(folder, name, bytes, file, kind, existing); error != 0) {
        return error;
    }
    return file.give_name();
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
