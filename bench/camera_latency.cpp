// A GenICam camera behind the simulated card's live source, measured: the time from a
// picture reaching the host (Aravis's stamp) to the card being able to hold it, and the
// processor time of the acquisition thread at the camera's own rate.
//     camera_latency ID [SECONDS]
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/cameras/aravis_camera.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/live_source.hpp"

namespace {

// A camera wrapper times each read and leaves its figures in a struct that main owns. The live
// source takes the wrapper and reads through it while main sleeps for the requested seconds. Main
// then copies the latencies under the struct's mutex, sorts them and prints the spread beside the
// processor time used. The struct is declared before the source, so it outlives the wrapper's
// reference to it.
std::uint64_t nanoseconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000U + static_cast<std::uint64_t>(t.tv_nsec);
}

struct Figures {
    std::mutex mutex;
    std::vector<double> latencies;  // milliseconds
    std::uint64_t thread_cpu = 0;
};

// Passes the camera through, noting each picture's latency and the thread's processor time.
class Measured final : public machine::Camera {
public:
    Measured(const std::string& id, Figures& figures) : camera_({id}), figures_(figures) {}
    base::Result<void> open() override { return camera_.open(); }
    Read read(machine::CameraFrame& frame, std::chrono::milliseconds wait) override
    {
        const Read got = camera_.read(frame, wait);
        // Read before the lock is taken, so that a wait for the mutex is not counted as latency.
        const std::uint64_t now = nanoseconds(CLOCK_REALTIME);
        std::lock_guard lock(figures_.mutex);
        if (got == Read::picture) {
            figures_.latencies.push_back(static_cast<double>(now - camera_.last_system_timestamp()) / 1e6);
        }
        // The thread clock is a running total, so it replaces the old value instead of being
        // added. Reads that bring no picture update it too, which counts the cost of waiting.
        figures_.thread_cpu = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
        return got;
    }
    void close() override { camera_.close(); }
    void interrupt() override { camera_.interrupt(); }
    machine::CameraPace pace() const override { return camera_.pace(); }
    machine::CameraIdentity identity() const override { return camera_.identity(); }

private:
    host::cameras::AravisCamera camera_;
    Figures& figures_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: camera_latency ID [SECONDS]\n");
        return 2;
    }
    const int seconds = argc > 2 ? std::stoi(argv[2]) : 20;
    Figures figures;
    machine::SteadyClock clock;
    const std::uint64_t process_start = nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    auto source = machine::LiveSource::open(std::make_unique<Measured>(argv[1], figures), clock);
    if (!source) {
        std::fprintf(stderr, "%s\n", source.error().reason.c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const std::uint64_t frames = (*source)->newest();
    // Declared after the source, this lock is released before the source is destroyed, so a read
    // still waiting for the mutex can finish.
    std::lock_guard lock(figures.mutex);
    std::vector<double> l = figures.latencies;
    std::sort(l.begin(), l.end());
    // The indexes below need at least one latency.
    if (l.empty()) {
        std::fprintf(stderr, "no picture in %d s\n", seconds);
        return 1;
    }
    const double process_cpu = static_cast<double>(nanoseconds(CLOCK_PROCESS_CPUTIME_ID) - process_start) / 1e9;
    // With 200 sorted latencies, the median is l[100], p95 is l[190] and the maximum is l[199].
    std::printf("%llu frames in %d s (%.1f/s); latency host arrival -> card: median %.2f ms, p95 %.2f ms, "
                "max %.2f ms; acquisition thread CPU %.1f%% of a core, whole process %.1f%%\n",
                static_cast<unsigned long long>(frames), seconds, static_cast<double>(frames) / seconds,
                l[l.size() / 2], l[l.size() * 95 / 100], l.back(),
                100.0 * static_cast<double>(figures.thread_cpu) / 1e9 / seconds, 100.0 * process_cpu / seconds);
    return 0;
}
