#include "media/source_io.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include "text/format.hpp"
#include "text/translate.hpp"

namespace media {
namespace {

namespace fs = std::filesystem;

constexpr int kBufferBytes = 32 * 1024;
constexpr std::string_view kNotRegular = text::N_("not a regular file");

// What one of our AVIOContexts reads, and for whom.
struct Descriptor {
    int fd;
    // cppcheck-suppress unusedStructMember ; read back through the AVIOContext's opaque
    SourceIo* owner;
};

int read_fd(void* opaque, std::uint8_t* buffer, int size)
{
    const int fd = static_cast<Descriptor*>(opaque)->fd;
    while (true) {
        const ssize_t n = ::read(fd, buffer, static_cast<std::size_t>(size));
        if (n > 0) {
            return static_cast<int>(n);
        }
        if (n == 0) {
            return AVERROR_EOF;
        }
        if (errno != EINTR) {
            return AVERROR(errno);
        }
    }
}

std::int64_t seek_fd(void* opaque, std::int64_t offset, int whence)
{
    const int fd = static_cast<Descriptor*>(opaque)->fd;
    if ((whence & AVSEEK_SIZE) != 0) {
        struct stat status {};
        return ::fstat(fd, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

// An AVIOContext that reads the descriptor, which it then owns; null if out of memory.
AVIOContext* io_over(int fd, SourceIo* owner)
{
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    auto* owned = new Descriptor{fd, owner};
    AVIOContext* io =
        buffer != nullptr ? avio_alloc_context(buffer, kBufferBytes, 0, owned, read_fd, nullptr, seek_fd) : nullptr;
    if (io == nullptr) {
        av_free(buffer);
        delete owned;
        ::close(fd);
    }
    return io;
}

void free_io(AVIOContext* io)
{
    if (io == nullptr) {
        return;
    }
    auto* descriptor = static_cast<Descriptor*>(io->opaque);
    av_freep(&io->buffer);  // probing may have replaced the one given
    avio_context_free(&io);
    ::close(descriptor->fd);
    delete descriptor;
}

// Whether `path` is `folder` or lies below it, both already canonical.
bool is_inside(const fs::path& path, const fs::path& folder)
{
    auto [end, at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

}  // namespace

base::Result<int> open_regular_file(const std::string& path)
{
    // stat first: opening a device can act on it (a tape rewinds), and a FIFO would wait.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        return base::Failure{std::strerror(errno), errno};
    }
    if (!S_ISREG(named.st_mode)) {
        return base::Failure{std::string(text::tr(kNotRegular))};
    }
    // Without waiting, and checked again once open, in case it was replaced in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return base::Failure{std::strerror(errno), errno};
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != named.st_ino ||
        opened.st_dev != named.st_dev) {
        ::close(fd);
        return base::Failure{std::string(text::tr(kNotRegular))};
    }
    // Regular files never wait; the flag only matters for what they might have been.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

OpenPolicy OpenPolicy::local_file(const std::string& path)
{
    OpenPolicy policy;
    policy.top = path;
    std::error_code ec;
    fs::path folder = fs::weakly_canonical(fs::absolute(path, ec), ec).parent_path();
    if (!ec) {
        policy.within = folder;
    }
    return policy;
}

base::Result<std::string> OpenPolicy::nested_path(const std::string& url) const
{
    std::string path = url;
    if (path.rfind("file:", 0) == 0) {
        path.erase(0, 5);
    }
    if (path.empty() || path.front() != '/') {
        return base::Failure{url + ": " + std::string(text::tr("not a local file"))};
    }
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (within.empty() || ec || !is_inside(resolved, within)) {
        const std::string where = within.empty() ? std::string(text::tr("the source")) : within.string();
        // TRANSLATORS: a file a picture or a video names, then the folder it must be in.
        return base::Failure{text::format(text::tr("%s: outside %s"), {url, where})};
    }
    return resolved.string();
}

SourceIo::~SourceIo()
{
    free_io(top_);
}

base::Result<AVIOContext*> SourceIo::open_top()
{
    if (top_ != nullptr) {
        if (avio_seek(top_, 0, SEEK_SET) < 0) {
            return base::Failure{std::string(text::tr("cannot go back to its start"))};
        }
        return top_;
    }
    base::Result<int> fd = open_regular_file(policy_.top);
    if (!fd) {
        return fd.error().reason == text::tr(kNotRegular)
                   ? base::Failure{std::string(text::tr("not a regular file or a folder"))}
                   : fd.error();
    }
    top_ = io_over(*fd, this);
    if (top_ == nullptr) {
        return base::Failure{std::strerror(ENOMEM), ENOMEM};
    }
    return top_;
}

void SourceIo::attach(AVFormatContext& container)
{
    container.opaque = this;
    container.io_open = io_open;
    container.io_close2 = io_close;
    opened_ = 0;
    refusal_.clear();
}

int SourceIo::io_open(AVFormatContext* container, AVIOContext** pb, const char* url, int flags,
                      AVDictionary** /*options*/)
{
    // A demuxer's own inner container that was not given our policy opens nothing.
    auto* self = container->io_open == io_open ? static_cast<SourceIo*>(container->opaque) : nullptr;
    if (self == nullptr) {
        return AVERROR(EPERM);
    }
    return self->open_nested(pb, url, flags);
}

int SourceIo::open_nested(AVIOContext** pb, const char* url, int flags)
{
    const std::string name = url != nullptr ? url : "";
    if ((flags & AVIO_FLAG_WRITE) != 0) {
        refusal_ = name + ": " + std::string(text::tr("not for writing"));
        return AVERROR(EPERM);
    }
    if (open_now_ >= policy_.max_depth) {
        refusal_ = text::format(text::tr("%s: files nested more than %d deep"), {name, policy_.max_depth});
        return AVERROR(EMLINK);
    }
    if (opened_ >= policy_.max_opens) {
        refusal_ = text::format(text::tr("%s: more than %d files opened"), {name, policy_.max_opens});
        return AVERROR(EMFILE);
    }
    const base::Result<std::string> path = policy_.nested_path(name);
    if (!path) {
        refusal_ = path.error().reason;
        return AVERROR(EPERM);
    }
    const base::Result<int> fd = open_regular_file(*path);
    if (!fd) {
        refusal_ = name + ": " + fd.error().reason;
        return AVERROR(EPERM);
    }
    *pb = io_over(*fd, this);
    if (*pb == nullptr) {
        return AVERROR(ENOMEM);
    }
    ++open_now_;
    ++opened_;
    return 0;
}

int SourceIo::io_close(AVFormatContext* /*container*/, AVIOContext* pb)
{
    // Whichever container closes it, a file we opened knows its owner.
    if (pb == nullptr || pb->read_packet != read_fd) {
        return 0;
    }
    SourceIo* owner = static_cast<Descriptor*>(pb->opaque)->owner;
    if (pb != owner->top_) {
        --owner->open_now_;
        free_io(pb);
    }
    return 0;
}

}  // namespace media
