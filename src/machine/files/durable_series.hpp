// A series of durable files written several at a time and named strictly in their order:
// each file goes through write_unnamed on a writer of its own (unnamed file, all bytes,
// flushed), and gets its name as soon as it and every file before it are flushed. The
// names on the disk are therefore always the first files of the series, none missing,
// whatever moment the process dies at.
//
// Why several at a time: one flush is a round trip to the disk of a millisecond or two,
// and the disk serves many of them at once; one file after another, a series waits on
// those round trips instead of the disk's bandwidth.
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
    // Measured on this project's ext4 disk, shared with other work (BM_DurableSeries999,
    // medians of 7 interleaved rounds, 999 files): 1 in flight 4.1 s, 8 0.73 s, 16 0.63 s,
    // 32 0.51 s, 48 0.51 s, 64 0.45 s, 96 0.46 s, against 0.42 s for plain writes and one
    // sync. From 32 on the disk's bandwidth is reached, 64 holds it best when the disk is
    // busy with other work, more brings nothing but memory (each file in flight holds its
    // input and, until it is flushed, its dirty pages). It is the disk's depth, not the
    // processor's cores, that sets it: the writers wait on flushes, they hardly compute.
    static constexpr int kDefaultInFlight = 64;
    // Each file in flight holds two descriptors (its folder and itself) until it is named,
    // and the process may open a few more meanwhile (a record file, a source opened again,
    // a camera's sockets): the files in flight are held to what the descriptor limit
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
    // Waits for every file in hand, names them in order up to the first that failed (the
    // files after it are dropped, unnamed), then flushes the folders the names went into.
    // Only the first call does the work; later ones give the same outcome.
    Outcome finish();

private:
    struct Slot {
        std::string folder;
        std::string name;
        std::vector<std::uint8_t> bytes;  // or the maker's input; kept for the slot's next file
        FlushedFile file;
        bool done = false;  // written (held in `file`) or failed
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
    Slot& slot_of(long long index) { return slots_[static_cast<std::size_t>(index % in_flight_)]; }
    bool dropped(long long index) const { return failed_ >= 0 && index > failed_; }

    const int in_flight_;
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
    bool naming_ = false;    // one writer gives names at a time
    bool quit_ = false;
    bool finished_ = false;
    Outcome outcome_;
    std::set<std::string> folders_;     // where names were given
    std::vector<std::thread> writers_;  // the caller's alone
};

}  // namespace machine
