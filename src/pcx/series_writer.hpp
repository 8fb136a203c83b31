// The thread that writes a series' files while the next frame is read and encoded: one
// file at a time, handed over whole, each either completed or removed.
#pragma once

#include <condition_variable>
#include <mutex>
#include <span>
#include <thread>

#include "machine/files/dos_paths.hpp"
#include "pcx/sauvegarde.hpp"

namespace pcx {

class SeriesWriter {
public:
    explicit SeriesWriter(const machine::DriveMap& drives);
    // Finishes the file in hand, whatever happens meanwhile (a stop signal included), then ends.
    ~SeriesWriter();
    SeriesWriter(const SeriesWriter&) = delete;
    SeriesWriter& operator=(const SeriesWriter&) = delete;

    // Starts writing `bytes` under `named.fichier`. The bytes stay the caller's and must
    // stay as they are until collect returns; the previous file must have been collected.
    void hand_over(SaveResult named, std::span<const std::uint8_t> bytes);
    bool busy() const { return busy_; }
    // Waits for the file handed over last and gives its outcome.
    SaveResult collect();

private:
    void run();

    const machine::DriveMap& drives_;
    machine::FolderListings listings_;  // the writer thread's own
    std::mutex mutex_;
    std::condition_variable changed_;
    bool busy_ = false;     // a file was handed over and is not collected yet (caller's side)
    bool pending_ = false;  // a file waits to be written
    bool done_ = false;     // its outcome is ready
    bool quit_ = false;
    SaveResult job_;
    std::span<const std::uint8_t> bytes_;
    std::thread thread_;
};

}  // namespace pcx
