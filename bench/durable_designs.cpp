// Writes the files of one folder into another, all held in memory first, by one of the
// designs a durable series may use, so that each design's cost is measured on exactly the
// bytes the series writes, as a whole process:
//
//   plain                   create, write, close each file; one syncfs at the end: the
//                           disk's bandwidth floor, nothing durable on the way
//   each    [-w N] [-s] [-r] every file by one of N writers: an unnamed file (O_TMPFILE; -r:
//                           a hidden name), its bytes, [-s: sync_file_range(WRITE)], its
//                           fdatasync, then its name (linkat; -r: rename) as soon as it and
//                           every file before it are flushed; the folder's fsync at the end
//   group   [-w N] -b B -f syncfs|range
//                           batches of B unnamed files written by N writers; one flush for
//                           the batch (syncfs, or sync_file_range write-and-wait of each file
//                           then one fdatasync), then the batch's names in order; the next
//                           batch is written while one is flushed; the folder's fsync at the
//                           end
//
//   durable_designs DESIGN [OPTIONS] FROM_FOLDER TO_FOLDER
//
// TO_FOLDER must be empty. Prints "read_ms W write_ms X write_cpu_ms Y" on stdout: the
// reading of the sources apart, the writing from the first file to the last flush, and
// the processor time the process spent in it (every thread).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Source {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

struct Settings {
    std::string design;
    int writers = 64;
    int batch = 64;
    bool range_first = false;   // sync_file_range(WRITE) before each fdatasync
    bool hidden_names = false;  // a hidden name and rename, not O_TMPFILE and linkat
    std::string flush = "syncfs";
    std::string from;
    std::string to;
};

[[noreturn]] void fail(const std::string& what, int error = errno)
{
    std::fprintf(stderr, "durable_designs: %s: %s\n", what.c_str(), std::strerror(error));
    std::exit(1);
}

std::vector<Source> read_sources(const std::string& folder)
{
    std::vector<Source> files;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        fail(folder);
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') {
            files.push_back({entry->d_name, {}});
        }
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end(), [](const Source& a, const Source& b) { return a.name < b.name; });
    for (Source& f : files) {
        std::string path = folder + "/" + f.name;
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            fail(path);
        }
        std::uint8_t chunk[1 << 16];
        for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) != 0;) {
            if (got < 0) {
                fail(path);
            }
            f.bytes.insert(f.bytes.end(), chunk, chunk + got);
        }
        ::close(fd);
    }
    return files;
}

void write_all(int fd, const std::vector<std::uint8_t>& bytes, const std::string& name)
{
    for (std::size_t at = 0; at < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno != EINTR) {
            fail(name);
        }
        at += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

// A file written without a name yet: an O_TMPFILE descriptor, or a hidden name beside it.
struct Unnamed {
    int fd = -1;
    std::string hidden;
};

Unnamed create_unnamed(int dir, const Settings& s, const std::string& name)
{
    Unnamed u;
    if (s.hidden_names) {
        u.hidden = "." + name + ".tmp";
        u.fd = ::openat(dir, u.hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } else {
        u.fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    }
    if (u.fd < 0) {
        fail("a new file for " + name);
    }
    return u;
}

void give_name(int dir, Unnamed& u, const std::string& name)
{
    if (!u.hidden.empty()) {
        if (::renameat(dir, u.hidden.c_str(), dir, name.c_str()) != 0) {
            fail("rename to " + name);
        }
    } else {
        char proc[32];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", u.fd);
        if (::linkat(AT_FDCWD, proc, dir, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            fail("link " + name);
        }
    }
    ::close(u.fd);
    u.fd = -1;
}

// One file of a design, written without its name: created, its bytes written, and with -s
// its write-back started.
Unnamed write_unnamed(int dir, const Settings& s, const Source& f)
{
    Unnamed u = create_unnamed(dir, s, f.name);
    write_all(u.fd, f.bytes, f.name);
    if (s.range_first && ::sync_file_range(u.fd, 0, 0, SYNC_FILE_RANGE_WRITE) != 0) {
        fail("sync_file_range " + f.name);
    }
    return u;
}

// Runs `writer` on `count` threads and waits for them all.
template <typename Writer> void on_threads(int count, Writer writer)
{
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(count));
    for (int t = 0; t < count; ++t) {
        threads.emplace_back(writer);
    }
    for (std::thread& t : threads) {
        t.join();
    }
}

void plain(const std::vector<Source>& files, int dir)
{
    for (const Source& f : files) {
        int fd = ::openat(dir, f.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            fail(f.name);
        }
        write_all(fd, f.bytes, f.name);
        ::close(fd);
    }
    if (::syncfs(dir) != 0) {
        fail("syncfs");
    }
}

// Every file flushed on its own by one of N writers, named in order as the flushes allow;
// at most N files are unnamed at any moment.
void each(const std::vector<Source>& files, int dir, const Settings& s)
{
    const std::size_t count = files.size();
    std::vector<Unnamed> unnamed(count);
    std::vector<char> flushed(count, 0);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;
    std::size_t named = 0;
    bool naming = false;
    auto writer = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return next >= count || next - named < static_cast<std::size_t>(s.writers); });
            if (next >= count) {
                return;
            }
            const std::size_t i = next++;
            lock.unlock();
            Unnamed u = write_unnamed(dir, s, files[i]);
            if (::fdatasync(u.fd) != 0) {
                fail("fdatasync " + files[i].name);
            }
            lock.lock();
            unnamed[i] = std::move(u);
            flushed[i] = 1;
            if (naming) {
                continue;  // the writer naming now comes to this file in its turn
            }
            naming = true;
            while (named < count && flushed[named] != 0) {
                const std::size_t n = named;
                lock.unlock();
                give_name(dir, unnamed[n], files[n].name);
                lock.lock();
                ++named;
            }
            naming = false;
            changed.notify_all();
        }
    };
    on_threads(s.writers, writer);
    if (named != count) {
        fail("not every file was named", EIO);
    }
    if (::fsync(dir) != 0) {
        fail("fsync of the folder");
    }
}

// Batches of unnamed files, one flush each, then their names in order. The writers go on
// with the next batch while the committer flushes and names the one before.
void group(const std::vector<Source>& files, int dir, const Settings& s)
{
    const std::size_t count = files.size();
    const auto batch = static_cast<std::size_t>(s.batch);
    std::vector<Unnamed> unnamed(count);
    std::vector<char> written(count, 0);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;
    std::size_t named = 0;
    auto writer = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            // Two batches at most are in hand: the one being committed and the next.
            changed.wait(lock, [&] { return next >= count || next - named < 2 * batch; });
            if (next >= count) {
                return;
            }
            const std::size_t i = next++;
            lock.unlock();
            Unnamed u = write_unnamed(dir, s, files[i]);
            lock.lock();
            unnamed[i] = std::move(u);
            written[i] = 1;
            changed.notify_all();
        }
    };
    auto committer = [&] {
        for (std::size_t first = 0; first < count; first += batch) {
            const std::size_t end = std::min(count, first + batch);
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] {
                    return std::all_of(written.begin() + static_cast<std::ptrdiff_t>(first),
                                       written.begin() + static_cast<std::ptrdiff_t>(end),
                                       [](char w) { return w != 0; });
                });
            }
            if (s.flush == "syncfs") {
                if (::syncfs(dir) != 0) {
                    fail("syncfs");
                }
            } else {
                // Each file's data written out and waited for, then one fdatasync: its
                // journal commit carries every file's blocks and flushes the disk's cache.
                for (std::size_t i = first; i < end; ++i) {
                    if (::sync_file_range(unnamed[i].fd, 0, 0,
                                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                              SYNC_FILE_RANGE_WAIT_AFTER) != 0) {
                        fail("sync_file_range " + files[i].name);
                    }
                }
                if (::fdatasync(unnamed[end - 1].fd) != 0) {
                    fail("fdatasync " + files[end - 1].name);
                }
            }
            for (std::size_t i = first; i < end; ++i) {
                give_name(dir, unnamed[i], files[i].name);
            }
            std::lock_guard lock(mutex);
            named = end;
            changed.notify_all();
        }
    };
    std::thread commit(committer);
    on_threads(s.writers, writer);
    commit.join();
    if (::fsync(dir) != 0) {
        fail("fsync of the folder");
    }
}

double cpu_ms()
{
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    return (static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3) +
           (static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3);
}

Settings parse(int argc, char** argv)
{
    Settings s;
    if (argc < 2) {
        fail("usage: durable_designs plain|each|group [-w N] [-b B] [-f syncfs|range] [-s] [-r] FROM TO", EINVAL);
    }
    s.design = argv[1];
    int opt = 0;
    optind = 2;
    while ((opt = ::getopt(argc, argv, "w:b:f:sr")) != -1) {
        switch (opt) {
        case 'w':
            s.writers = std::max(1, std::atoi(optarg));
            break;
        case 'b':
            s.batch = std::max(1, std::atoi(optarg));
            break;
        case 'f':
            s.flush = optarg;
            break;
        case 's':
            s.range_first = true;
            break;
        case 'r':
            s.hidden_names = true;
            break;
        default:
            fail("unknown option", EINVAL);
        }
    }
    if (argc - optind != 2 || (s.design != "plain" && s.design != "each" && s.design != "group") ||
        (s.flush != "syncfs" && s.flush != "range")) {
        fail("usage: durable_designs plain|each|group [-w N] [-b B] [-f syncfs|range] [-s] [-r] FROM TO", EINVAL);
    }
    s.from = argv[optind];
    s.to = argv[optind + 1];
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    const Settings s = parse(argc, argv);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const std::vector<Source> files = read_sources(s.from);
    const Clock::time_point read = Clock::now();
    const double cpu_before = cpu_ms();
    int dir = ::open(s.to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        fail(s.to);
    }
    if (s.design == "plain") {
        plain(files, dir);
    } else if (s.design == "each") {
        each(files, dir, s);
    } else {
        group(files, dir, s);
    }
    ::close(dir);
    const Clock::time_point done = Clock::now();
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("read_ms %.3f write_ms %.3f write_cpu_ms %.3f\n", ms(read - start), ms(done - read),
                cpu_ms() - cpu_before);
    return 0;
}
