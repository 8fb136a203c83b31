/*
 * Writes a file under a temporary name and renames it into place on commit. create() must succeed
 * before writer() or commit() is used. An instance dropped without a commit, also by an exception,
 * removes its temporary file in the destructor. An fd_ of -1 and an empty temp_path_ mean nothing
 * is left to clean up.
 */
#include "machine/files/atomic_file.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "machine/stop_signal.hpp"

namespace machine {
namespace {

std::string temporary_name_for(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // out/a.pcx gives out/.a.pcx.XXXXXX, in the same folder because rename cannot cross file
    // systems.
    return dir + "." + base + ".XXXXXX";
}

}  // namespace

int AtomicFile::create(const std::string& path)
{
    check_stop();
    path_ = path;
    temp_path_ = temporary_name_for(path);
    fd_ = ::mkostemp(temp_path_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        int error = errno;
        temp_path_.clear();
        return error;
    }
    // mkostemp makes the file private; a saved picture gets the mode any new file would.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    sink_ = std::make_unique<FdSink>(fd_);
    writer_ = std::make_unique<ByteWriter>(*sink_);
    return 0;
}

int AtomicFile::commit()
{
    int error = writer_->flush() ? 0 : writer_->error();
    // close can report a write error late, so its result counts, but an earlier flush error is
    // kept.
    if (::close(fd_) != 0 && error == 0) {
        error = errno;
    }
    fd_ = -1;
    if (stop_requested() != 0) {
        // check_stop raises, so the temporary file goes first.
        discard();
        check_stop();
    }
    if (error == 0 && ::rename(temp_path_.c_str(), path_.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        discard();
        return error;
    }
    temp_path_.clear();
    return 0;
}

void AtomicFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_path_.empty()) {
        ::unlink(temp_path_.c_str());
        temp_path_.clear();
    }
}

AtomicFile::~AtomicFile()
{
    discard();
}

}  // namespace machine
