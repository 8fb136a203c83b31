// A series of durable files written several at a time and named strictly in their order,
// by group commit: each file goes through write_unnamed on one of a few writers (an unnamed
// file with all its bytes, not flushed yet); once a batch of them is written, one flush of
// the file system puts them all on the disk, and only then do they get their names, in
// order. The names on the disk are therefore always the first files of the series, none
// missing, whatever moment the process dies at; after a power cut, every name leads to a
// whole file, and the batches before the last one flushed are all there.
//
// Why batches: a flush is a round trip to the disk of a millisecond or two; one per file,
// a series waits on those round trips (or, with many files flushed side by side, burns
// processor time in the file system's locks) instead of using the disk's bandwidth. The
// cost falls on other programs writing to the same file system: the batch's flush writes
// their dirty data too, and their own flushes wait behind it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/result.hpp"
#include "machine/files/durable_file.hpp"

namespace machine {

class DurableSeries {
public:
    // Files in hand: half of them a batch being flushed and named, while the writers go on
    // with the other half. Each holds its input until it is named.
    static constexpr int kDefaultInFlight = 128;
    // Writers: they do not wait on flushes, so a few keep up with the disk; more contend in
    // the file system's inode allocation. 999 PCX files on ext4 (bench/series_vs_ffmpeg.sh,
    // medians of 7 interleaved rounds, load 14-29): 203 ms, 0.98 x plain writes and one
    // syncfs, against 224 ms from 64 writers flushing each file, at 0.38 x their processor
    // time. 8 writers made 999 PNG files no faster than 4 (0.72 x ffmpeg + sync, load 64).
    static constexpr int kWriters = 4;
    // Each file in hand holds two descriptors (its folder and itself) until it is named,
    // and the process may open a few more meanwhile (a record file, a source opened again,
    // a camera's sockets): the files in hand are held to what the descriptor limit
    // leaves, so that a low `ulimit -n` makes a series slower, never fail.
    static constexpr int kDescriptorsPerFile = 2;
    static constexpr int kDescriptorsSpared = 16;

    // Makes a file's bytes from what add was given (an encoder, say), on the writer that
    // writes the file, so that the caller only copies its input over and goes on.
    class FileMaker {
    public:
        virtual ~FileMaker() = default;
        // The file's bytes, valid until the next call; or why they cannot be made.
        virtual base::Result<std::span<const std::uint8_t>> make(std::span<const std::uint8_t> input) = 0;
    };
    // Makes a writer's own maker, the first time the writer has a file to make: each writer
    // runs its maker alone, several writers run theirs at once. Without one, add is given
    // the file's bytes.
    using MakerFactory = std::function<base::Result<std::unique_ptr<FileMaker>>()>;

    // At most `in_flight` files in flight, fewer when the descriptors left are fewer.
    explicit DurableSeries(int in_flight = kDefaultInFlight, TemporaryFile kind = TemporaryFile::unnamed_where_possible,
                           MakerFactory make_maker = {}, ExistingName existing = ExistingName::replaced);
    // Waits for every file in hand and names those flushed, in order, up to the first that
    // failed (a stop signal does not cut that short: each file was whole when handed over),
    // as finish does.
    ~DurableSeries();
    DurableSeries(const DurableSeries&) = delete;
    DurableSeries& operator=(const DurableSeries&) = delete;

    // Hands the series' next file over: `name` in `folder`, with `bytes` (copied; the
    // maker's input, when there is one: `parts` one after the other). Waits while the
    // number in flight are in hand. False, and nothing taken, once a file has failed: the
    // series stops there.
    bool add(const std::string& folder, const std::string& name, std::span<const std::uint8_t> bytes)
    {
        return add(folder, name, {bytes});
    }
    bool add(const std::string& folder, const std::string& name,
             std::initializer_list<std::span<const std::uint8_t>> parts);

    // How many files have their names: always the first ones handed over.
    long long named() const;
    // How many files may be in flight at once.
    int in_flight() const { return in_flight_; }

    struct Outcome {
        long long named = 0;         // the files named, the first of the series
        long long failed = -1;       // the index of the file that failed, or -1
        int error = 0;               // why (an errno value), for that file or for a folder
        std::string unmade;          // or why its bytes could not be made, in the maker's words
        bool folder_failed = false;  // every file was named, but a folder could not be flushed
    };
    // Waits for every file in hand, flushes them and names them in order up to the first
    // that failed (the files after it are dropped, unnamed), then flushes the folders the
    // names went into.
    // Only the first call does the work; later ones give the same outcome.
    Outcome finish();

private:
    struct Slot {
        std::string folder;
        std::string name;
        std::vector<std::uint8_t> bytes;  // or the maker's input; kept for the slot's next file
        FlushedFile file;
        bool done = false;  // written (held in `file`, not flushed yet) or failed
    };

    // Why a file failed: an errno value, or its maker's reason.
    struct Fault {
        int error = 0;
        std::string unmade;
        bool failed() const { return error != 0 || !unmade.empty(); }
    };
    // A writer's own maker, made when it first has a file to make.
    struct WritersMaker {
        std::unique_ptr<FileMaker> maker;
        std::string cannot;  // why it could not be made
        bool tried = false;
    };

    void start_writer();
    void run();
    Fault write(const Slot& slot, WritersMaker& mine, FlushedFile& file);
    void completed(long long index, Slot& slot, FlushedFile file, Fault fault, std::unique_lock<std::mutex>& lock);
    void commit(long long count, std::unique_lock<std::mutex>& lock);
    Slot& slot_of(long long index) { return slots_[static_cast<std::size_t>(index % in_flight_)]; }
    bool dropped(long long index) const { return failed_ >= 0 && index > failed_; }

    const int in_flight_;
    const int writer_count_;
    const long long batch_;  // files flushed at once, unless the writers have caught up
    const TemporaryFile kind_;
    const MakerFactory make_maker_;
    const ExistingName existing_;
    mutable std::mutex mutex_;
    std::condition_variable work_;  // writers wait for a file to write
    std::condition_variable room_;  // the caller waits for a file's slot, or for the end
    std::vector<Slot> slots_;
    long long added_ = 0;    // files handed over
    long long taken_ = 0;    // files a writer has started
    long long settled_ = 0;  // files written, failed or dropped
    long long named_ = 0;    // files named (the next one to name is this index)
    long long failed_ = -1;  // the first file that failed, in the series' order
    Fault fault_;            // why failed_ failed
    long long idle_ = 0;     // writers waiting for a file
    bool naming_ = false;    // one writer flushes and gives names at a time
    bool quit_ = false;
    bool finished_ = false;
    Outcome outcome_;
    std::set<std::string> folders_;     // where names were given
    std::vector<std::thread> writers_;  // the caller's alone
};

}  // namespace machine
