// Writing to a reader that may never read: every byte when it reads, and a stop signal
// that ends the wait at once, whenever it comes; the first stop is the one kept.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "machine/stop.hpp"
#include "machine/write_all.hpp"

namespace {

extern "C" void stop_on_signal(int signo)
{
    machine::request_stop(signo);
}

extern "C" void do_nothing(int /*signo*/) {}

// A signal handled as the program handles its stops (SIGUSR2), and one that is no stop
// (SIGUSR1), for as long as it lives.
class Handlers {
public:
    Handlers()
    {
        set(SIGUSR2, stop_on_signal, &before_stop_);
        set(SIGUSR1, do_nothing, &before_other_);
    }
    ~Handlers()
    {
        sigaction(SIGUSR2, &before_stop_, nullptr);
        sigaction(SIGUSR1, &before_other_, nullptr);
        machine::clear_stop();
    }
    Handlers(const Handlers&) = delete;
    Handlers& operator=(const Handlers&) = delete;

private:
    static void set(int signo, void (*handler)(int), struct sigaction* before)
    {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(signo, &action, before);
    }
    struct sigaction before_stop_ {};
    struct sigaction before_other_ {};
};

struct Pipe {
    Pipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
    ~Pipe()
    {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int waiting() const
    {
        int n = 0;
        ::ioctl(ends[0], FIONREAD, &n);
        return n;
    }
    int ends[2] = {-1, -1};
};

// More than a pipe holds.
std::vector<std::uint8_t> big()
{
    std::vector<std::uint8_t> bytes(1 << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4099);
    }
    return bytes;
}

// Sends `signo` to `thread` once the pipe is full: its writer waits.
std::thread signal_when_full(const Pipe& pipe, pthread_t thread, int signo)
{
    return std::thread([&pipe, thread, signo] {
        const int size = ::fcntl(pipe.ends[1], F_GETPIPE_SZ);
        while (pipe.waiting() < size) {
            std::this_thread::yield();
        }
        pthread_kill(thread, signo);
    });
}

TEST(WriteUntilStop, EveryByteReachesAReaderThatReads)
{
    Pipe pipe;
    const std::vector<std::uint8_t> bytes = big();
    std::vector<std::uint8_t> read;
    std::thread reader([&] {
        std::uint8_t buffer[65536];
        while (read.size() < bytes.size()) {
            const ssize_t n = ::read(pipe.ends[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            read.insert(read.end(), buffer, buffer + n);
        }
    });
    EXPECT_EQ(machine::write_until_stop(pipe.ends[1], bytes), 0);
    reader.join();
    EXPECT_EQ(read, bytes);
}

TEST(WriteUntilStop, AStopEndsTheWaitForAReaderThatDoesNotRead)
{
    const Handlers handlers;
    const std::vector<std::uint8_t> bytes = big();
    {
        // Stopped already: nothing is written.
        Pipe pipe;
        machine::request_stop(SIGUSR2);
        EXPECT_EQ(machine::write_until_stop(pipe.ends[1], bytes), EINTR);
        EXPECT_EQ(pipe.waiting(), 0);
        machine::clear_stop();
    }
    {
        // Stopped while it waits: what the pipe took stays there.
        Pipe pipe;
        std::thread stopper = signal_when_full(pipe, pthread_self(), SIGUSR2);
        EXPECT_EQ(machine::write_until_stop(pipe.ends[1], bytes), EINTR);
        stopper.join();
        EXPECT_EQ(machine::stop_requested(), SIGUSR2);
        EXPECT_EQ(pipe.waiting(), ::fcntl(pipe.ends[1], F_GETPIPE_SZ));
        machine::clear_stop();
    }
    {
        // A signal that is no stop lets it wait on, until the reader reads.
        Pipe pipe;
        std::thread other = signal_when_full(pipe, pthread_self(), SIGUSR1);
        std::thread reader([&] {
            other.join();
            std::uint8_t buffer[65536];
            for (std::size_t left = bytes.size(); left > 0;) {
                const ssize_t n = ::read(pipe.ends[0], buffer, sizeof buffer);
                if (n <= 0) {
                    break;
                }
                left -= static_cast<std::size_t>(n);
            }
        });
        EXPECT_EQ(machine::write_until_stop(pipe.ends[1], bytes), 0);
        reader.join();
    }
}

TEST(WriteUntilStop, AFileIsWrittenWholeAndAClosedDescriptorSaysSo)
{
    char path[] = "/tmp/framegrab-write-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::unlink(path);
    const std::vector<std::uint8_t> bytes = big();
    EXPECT_EQ(machine::write_until_stop(fd, bytes), 0);
    EXPECT_EQ(::lseek(fd, 0, SEEK_END), static_cast<off_t>(bytes.size()));
    ::close(fd);
    EXPECT_EQ(machine::write_until_stop(fd, bytes), EBADF);
}

TEST(Stop, TheFirstSignalIsTheOneKept)
{
    machine::request_stop(SIGHUP);
    machine::request_stop(SIGTERM);
    EXPECT_EQ(machine::stop_requested(), SIGHUP);
    machine::clear_stop();
    EXPECT_EQ(machine::stop_requested(), 0);
}

}  // namespace
