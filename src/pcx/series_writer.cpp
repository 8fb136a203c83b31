#include "pcx/series_writer.hpp"

#include <cerrno>

#include "machine/worker_thread.hpp"

namespace pcx {

SeriesWriter::SeriesWriter(const machine::DriveMap& drives) : drives_(drives)
{
    // Stop signals go to the command's own thread, whose waits they must interrupt; the
    // writer only looks at the flag.
    thread_ = machine::start_worker([this] { run(); });
}

SeriesWriter::~SeriesWriter()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void SeriesWriter::hand_over(SaveResult named, std::span<const std::uint8_t> bytes)
{
    {
        std::lock_guard lock(mutex_);
        job_ = std::move(named);
        bytes_ = bytes;
        pending_ = true;
        done_ = false;
    }
    busy_ = true;
    changed_.notify_all();
}

SaveResult SeriesWriter::collect()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return done_; });
    busy_ = false;
    done_ = false;
    return std::move(job_);
}

void SeriesWriter::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // A file in hand is written even when the command is leaving (a stop signal came):
        // it was whole when handed over, and ends whole on the disk.
        changed_.wait(lock, [this] { return pending_ || quit_; });
        if (!pending_) {
            return;
        }
        pending_ = false;
        SaveResult job = std::move(job_);
        std::span<const std::uint8_t> bytes = bytes_;
        lock.unlock();
        try {
            save_bytes(job, drives_, bytes, &listings_);
        } catch (const std::exception&) {
            job.ok = false;
            job.reason = reason_for(ENOMEM);
        }
        lock.lock();
        job_ = std::move(job);
        done_ = true;
        changed_.notify_all();
    }
}

}  // namespace pcx
