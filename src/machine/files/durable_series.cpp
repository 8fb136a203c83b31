#include "machine/files/durable_series.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <new>
#include <sys/resource.h>
#include <system_error>
#include <utility>

#include "machine/worker_thread.hpp"

namespace machine {
namespace {

// The descriptors the process holds now.
long descriptors_open(long limit)
{
    if (DIR* listing = ::opendir("/proc/self/fd")) {
        long count = 0;
        while (const dirent* entry = ::readdir(listing)) {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        ::closedir(listing);
        return count - 1;  // the listing's own
    }
    // Without /proc, every number up to the limit is asked (as far as a series could use).
    long count = 0;
    for (int fd = 0; fd < std::min(limit, 65536L); ++fd) {
        count += ::fcntl(fd, F_GETFD) >= 0 ? 1 : 0;
    }
    return count;
}

// The files in flight that the descriptors left allow, at least one.
int in_flight_allowed(int wanted)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::max(wanted, 1);
    }
    const long most = static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 1L << 30));
    const long left = most - descriptors_open(most) - DurableSeries::kDescriptorsSpared;
    return static_cast<int>(std::clamp<long>(left / DurableSeries::kDescriptorsPerFile, 1, std::max(wanted, 1)));
}

}  // namespace

DurableSeries::DurableSeries(int in_flight, TemporaryFile kind, MakerFactory make_maker, ExistingName existing)
    : in_flight_(in_flight_allowed(in_flight)), writer_count_(std::min(in_flight_, kWriters)),
      batch_(std::max(in_flight_ / 2, 1)), kind_(kind), make_maker_(std::move(make_maker)), existing_(existing),
      slots_(static_cast<std::size_t>(in_flight_))
{
    writers_.reserve(static_cast<std::size_t>(writer_count_));
}

// Writers start as files come, up to their number: a short series starts few.
// They hold every signal back: a stop goes to the command's thread, whose waits it must
// interrupt, and a file over the size limit fails with EFBIG instead of ending the run.
void DurableSeries::start_writer()
{
    try {
        writers_.push_back(start_worker([this] { run(); }));
    } catch (const std::system_error& e) {
        // The writers there are take the file in their turn; with none, it fails here.
        if (writers_.empty()) {
            std::unique_lock lock(mutex_);
            long long index = taken_++;
            completed(index, slot_of(index), FlushedFile(), {e.code().value() != 0 ? e.code().value() : EAGAIN, {}},
                      lock);
        }
    }
}

DurableSeries::~DurableSeries()
{
    finish();
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    work_.notify_all();
    for (std::thread& writer : writers_) {
        writer.join();
    }
}

bool DurableSeries::add(const std::string& folder, const std::string& name,
                        std::initializer_list<std::span<const std::uint8_t>> parts)
{
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return failed_ >= 0 || added_ - named_ < in_flight_; });
    if (failed_ >= 0 || finished_) {
        return false;
    }
    // The slot's last file is named and its writer has let go of it; no one else looks at
    // the slot until the file is counted in added_, so the bytes are copied unlocked.
    Slot& slot = slot_of(added_);
    lock.unlock();
    slot.folder = folder;
    slot.name = name;
    slot.bytes.clear();
    for (std::span<const std::uint8_t> part : parts) {
        slot.bytes.insert(slot.bytes.end(), part.begin(), part.end());
    }
    slot.done = false;
    lock.lock();
    ++added_;
    const bool more_writers = added_ - taken_ > idle_ && writers_.size() < static_cast<std::size_t>(writer_count_);
    lock.unlock();
    if (more_writers) {
        start_writer();
    }
    work_.notify_one();
    return true;
}

long long DurableSeries::named() const
{
    std::lock_guard lock(mutex_);
    return named_;
}

DurableSeries::Outcome DurableSeries::finish()
{
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return settled_ == added_ && !naming_; });
    if (finished_) {
        return outcome_;
    }
    finished_ = true;
    outcome_.named = named_;
    outcome_.failed = failed_;
    outcome_.error = fault_.error;
    outcome_.unmade = fault_.unmade;
    std::set<std::string> folders = std::move(folders_);
    lock.unlock();
    // The names are on the disk before the series is reported saved, even the names of
    // the files before one that failed: they are counted as saved.
    for (const std::string& folder : folders) {
        if (int error = sync_folder(folder); error != 0) {
            if (outcome_.failed < 0) {
                outcome_.error = error;
                outcome_.folder_failed = true;
            }
            break;
        }
    }
    return outcome_;
}

void DurableSeries::run()
{
    WritersMaker mine;
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        work_.wait(lock, [this] { return taken_ < added_ || quit_; });
        --idle_;
        if (taken_ == added_) {
            return;
        }
        long long index = taken_++;
        Slot& slot = slot_of(index);
        FlushedFile file;
        Fault fault;
        if (!dropped(index)) {  // a file after one that failed is not even started
            lock.unlock();
            fault = write(slot, mine, file);
            lock.lock();
        }
        completed(index, slot, std::move(file), std::move(fault), lock);
    }
}

// Unlocked: the slot is this writer's until it is completed.
DurableSeries::Fault DurableSeries::write(const Slot& slot, WritersMaker& mine, FlushedFile& file)
{
    try {
        std::span<const std::uint8_t> bytes = slot.bytes;
        if (make_maker_) {
            if (!mine.tried) {
                mine.tried = true;
                base::Result<std::unique_ptr<FileMaker>> made = make_maker_();
                if (made) {
                    mine.maker = std::move(*made);
                } else {
                    mine.cannot = made.error().reason;
                }
            }
            if (!mine.maker) {
                return {0, mine.cannot.empty() ? "the file's bytes could not be made" : mine.cannot};
            }
            base::Result<std::span<const std::uint8_t>> made = mine.maker->make(bytes);
            if (!made) {
                return {made.error().code,
                        made.error().reason.empty() ? "the file's bytes could not be made" : made.error().reason};
            }
            bytes = *made;
        }
        return {write_unnamed(slot.folder, slot.name, bytes, file, kind_, existing_, Flush::by_caller), {}};
    } catch (const std::bad_alloc&) {
        return {ENOMEM, {}};
    } catch (const std::exception& e) {
        return {0, e.what()};
    }
}

// Called with the lock held; gives the names that can be given now, in order.
void DurableSeries::completed(long long index, Slot& slot, FlushedFile file, Fault fault,
                              std::unique_lock<std::mutex>& lock)
{
    ++settled_;
    const bool failed = fault.failed();
    if (failed && (failed_ < 0 || index < failed_)) {
        failed_ = index;  // the series stops here at the latest
        fault_ = std::move(fault);
    }
    if (!dropped(index) && !failed) {
        slot.file = std::move(file);
    }
    slot.done = true;
    if (naming_) {  // the writer naming now comes to this file in its turn
        room_.notify_all();
        return;
    }
    naming_ = true;
    for (;;) {
        long long ready = 0;  // written, and every file before them named
        while (named_ + ready < added_ && slot_of(named_ + ready).done && named_ + ready != failed_) {
            ++ready;
        }
        // A batch is flushed when it is whole, when the writers have nothing more in hand
        // (the caller is slower than they are, or has finished), or when it ends at a
        // failure: the files before it count as saved.
        const bool caught_up = settled_ == added_;
        const bool up_to_failure = failed_ >= 0 && named_ + ready == failed_;
        if (ready == 0 || (ready < batch_ && !caught_up && !up_to_failure)) {
            break;
        }
        commit(ready, lock);
    }
    if (failed_ >= 0) {
        // The files after the one that failed go unnamed, written or not.
        for (long long later = failed_ + 1; later < added_; ++later) {
            slot_of(later).file.drop();
        }
    }
    naming_ = false;
    room_.notify_all();
}

// Called with the lock held, by the one writer naming: flushes the `count` files from
// named_ on, then names them in order, up to the first that cannot be named.
void DurableSeries::commit(long long count, std::unique_lock<std::mutex>& lock)
{
    const long long first = named_;
    std::vector<FlushedFile> batch;
    try {
        batch.reserve(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        failed_ = first;
        fault_ = {ENOMEM, {}};
        return;
    }
    for (long long index = first; index < first + count; ++index) {
        batch.push_back(std::move(slot_of(index).file));
    }
    // The batch's slots are left alone until their files are named: add waits for room.
    lock.unlock();
    // One flush for each file system the batch went to: one for each folder, nearly always one.
    int error = 0;
    for (long long i = 0; i < count && error == 0; ++i) {
        const std::string& folder = slot_of(first + i).folder;
        bool flushed = false;
        for (long long j = 0; j < i && !flushed; ++j) {
            flushed = slot_of(first + j).folder == folder;
        }
        if (!flushed) {
            error = batch[static_cast<std::size_t>(i)].flush_file_system();
        }
    }
    lock.lock();
    if (error != 0) {
        failed_ = first;  // the batch goes unnamed, and all after it
        fault_ = {error, {}};
        return;
    }
    for (FlushedFile& file : batch) {
        lock.unlock();
        int named_error = 0;
        try {
            named_error = file.give_name();
        } catch (const std::bad_alloc&) {
            named_error = ENOMEM;
        }
        lock.lock();
        if (named_error != 0) {
            failed_ = named_;
            fault_ = {named_error, {}};
            return;
        }
        folders_.insert(slot_of(named_).folder);
        ++named_;
    }
    room_.notify_all();
}

}  // namespace machine
