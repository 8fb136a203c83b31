#include "app/headless_capture.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "app/capture_plan.hpp"
#include "app/capture_progress.hpp"
#include "app/capture_records.hpp"
#include "app/machine_setup.hpp"
#include "card/card.hpp"
#include "frame/frame.hpp"
#include "host/signals/stop_signals.hpp"
#include "machine/files/dos_paths.hpp"
#include "machine/stop.hpp"
#include "machine/vga/cp437.hpp"
#include "machine/write_all.hpp"
#include "saving/frame_file.hpp"
#include "saving/series_writer.hpp"
#include "settings/run_state.hpp"

namespace app {
namespace {

constexpr int kSaved = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

using Steady = std::chrono::steady_clock;

void say(const std::string& line)
{
    std::fprintf(stderr, "framegrab: %s\n", line.c_str());
}

std::string saved_text(long saved)
{
    return std::to_string(saved) + (saved == 1 ? " frame" : " frames") + " saved";
}

const char* timing_name(const Options& options)
{
    if (options.card == CardKind::isa) {
        return "card";
    }
    return timing_row(options.timing).name;
}

// The DOS name the durable writer is given: the file at the root of the drive that stands
// for the capture's folder.
std::string dos_name(const CapturePlan& plan, long number)
{
    return "C:/" + machine::cp437::from_utf8(plan.file_name(number));
}

bool exists(const std::string& host_path)
{
    struct stat st {};
    return ::lstat(host_path.c_str(), &st) == 0;
}

// Everything the run would write is looked at before the card is: a missing folder, or
// a file that is there and may not be replaced, stops it with nothing acquired.
bool check_targets(const Options& options, const CapturePlan& plan, const machine::DriveMap& drives)
{
    if (!options.metadata.empty() && !options.overwrite && exists(options.metadata)) {
        say(options.metadata + " exists: not overwriting it (-y replaces it); 0 frames saved");
        return false;
    }
    if (plan.to_stdout) {
        return true;
    }
    machine::DriveMap::Resolved first = drives.resolve(dos_name(plan, options.start_number));
    if (first.error == ENOENT || first.error == ENOTDIR) {
        say(plan.folder + ": no such folder (folders are never created); 0 frames saved");
        return false;
    }
    if (first.error != 0) {
        say(plan.shown_name(options.start_number) + ": " + std::strerror(first.error) + "; 0 frames saved");
        return false;
    }
    if (options.overwrite) {
        return true;
    }
    // The folder read once, rather than a look-up for each of a million names.
    std::error_code ec;
    const long last = options.start_number + (options.count - 1);
    for (const auto& entry : std::filesystem::directory_iterator(first.folder, ec)) {
        const std::string host_name = entry.path().filename().string();
        std::optional<long> number = plan.number_of(host_name);
        if (number && (!plan.name.numbered || (*number >= options.start_number && *number <= last))) {
            say(plan.shown_folder + host_name + " exists: not overwriting it (-y replaces it); 0 frames saved");
            return false;
        }
    }
    if (ec) {
        say(plan.folder + ": " + ec.message() + "; 0 frames saved");
        return false;
    }
    return true;
}

// Waits until `when` on the monotonic clock, or a stop signal; true when the time came.
// The wait is cut in short slices, so that a signal that lands just before a slice
// begins is seen soon all the same.
bool wait_until(Steady::time_point when)
{
    constexpr auto kSlice = std::chrono::milliseconds(50);
    while (machine::stop_requested() == 0) {
        const Steady::time_point now = Steady::now();
        if (now >= when) {
            return true;
        }
        std::this_thread::sleep_for(std::min<Steady::duration>(when - now, kSlice));
    }
    return false;
}

// The run itself: the frames, the files and their records, and how it ended.
class Capture {
public:
    Capture(const Options& options, const CapturePlan& plan, Machine& machine, const machine::DriveMap& drives)
        : options_(options), plan_(plan), machine_(machine), writer_(drives, plan.format),
          progress_(stderr, !options.quiet && ::isatty(STDERR_FILENO) != 0, options.count)
    {
        if (options.card == CardKind::sim) {
            settings::set_data_port(state_, options.sim_base);
        }
        if (plan.to_stdout) {
            stdout_file_.emplace(plan.format);
        }
    }

    int run()
    {
        if (!options_.metadata.empty()) {
            std::string error;
            RecordSource source{options_.card == CardKind::isa ? "isa" : options_.source, timing_name(options_),
                                state_.data_port};
            if (!records_.open(options_.metadata, options_.overwrite, source, error)) {
                say(error + "; 0 frames saved");
                return kFailed;
            }
        }
        start_ = Steady::now();
        const auto interval =
            std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(options_.interval));
        for (long i = 0; i < options_.count && failure_.empty(); ++i) {
            // Each start is counted from the run's, so that slow frames do not push the rest.
            if (!wait_until(start_ + interval * i)) {
                break;
            }
            if (!acquire_and_save(i)) {
                break;
            }
            record_named(writer_.saved());
            progress_.update(saved_, Steady::now() - start_);
        }
        finish_files();
        progress_.update(saved_, Steady::now() - start_);
        std::string error;
        if (!records_.close(error) && failure_.empty()) {
            failure_ = error;
        }
        progress_.clear();
        const auto elapsed = Steady::now() - start_;
        const int signo = machine::stop_requested();
        const bool asked_to_stop = signo == SIGINT || signo == SIGTERM || signo == SIGHUP;
        if (!failure_.empty()) {
            say(failure_ + "; " + saved_text(saved_));
        } else if (signo != 0) {
            say(std::string("stopped by SIG") + sigabbrev_np(signo) + "; " + saved_text(saved_));
        }
        if (asked_to_stop) {
            return 128 + signo;
        }
        if (signo != 0) {
            // The rest (a reader that went away: SIGPIPE) end the process as they would have.
            host::reraise(signo);
        }
        if (!failure_.empty()) {
            return kFailed;
        }
        if (!options_.quiet) {
            say(CaptureProgress::summary(saved_, plan_.to_stdout ? "standard output" : where(), elapsed));
        }
        return kSaved;
    }

private:
    std::string where() const
    {
        if (saved_ == 1) {
            return plan_.shown_name(options_.start_number);
        }
        return plan_.shown_name(options_.start_number) + " to " + plan_.shown_name(options_.start_number + saved_ - 1);
    }

    bool acquire_and_save(long i)
    {
        const auto taken = std::chrono::system_clock::now();
        const double seconds = std::chrono::duration<double>(Steady::now() - start_).count();
        if (!card::lecture_sram({machine_.bus, machine_.clock}, state_, frame_.low(), frame_.hi())) {
            failure_ = "no answer from the card at port " + std::to_string(state_.ctrl_port);
            return false;
        }
        FrameRecord record{plan_.to_stdout ? "-" : plan_.shown_name(options_.start_number + i), i + 1, taken, seconds};
        if (plan_.to_stdout) {
            return to_stdout(record);
        }
        // The writers encode and write the frames, several at once, and give the names in
        // order; a record waits for its file's name. A file that cannot be handed over
        // (or one before it that failed) ends the run, and finish says why.
        pending_.push_back(std::move(record));
        saving::SaveResult named;
        named.fichier = dos_name(plan_, options_.start_number + i);
        return writer_.hand_over(std::move(named), frame_.low(), frame_.hi());
    }

    bool to_stdout(const FrameRecord& record)
    {
        std::string error;
        std::span<const std::uint8_t> bytes = stdout_file_->encode(frame_.low(), frame_.hi(), error);
        if (bytes.empty()) {
            failure_ = "standard output: the picture could not be encoded: " + error;
            return false;
        }
        if (const int err = machine::write_all(STDOUT_FILENO, bytes); err != 0) {
            failure_ = std::string("standard output: ") + std::strerror(err);
            return false;
        }
        pending_.push_back(record);
        record_named(saved_ + 1);
        return failure_.empty();
    }

    // The first `named` files have their names: each is counted saved and recorded.
    void record_named(long named)
    {
        while (saved_ < named && !pending_.empty()) {
            std::string error;
            if (records_.is_open() && !records_failed_ && !records_.add(pending_.front(), error)) {
                records_failed_ = true;
                if (failure_.empty()) {
                    failure_ = error;
                }
            }
            pending_.pop_front();
            ++saved_;
        }
    }

    // Waits for the files in hand and names them, up to the first that failed, and makes
    // the names durable before the run reports them saved.
    void finish_files()
    {
        if (plan_.to_stdout) {
            return;
        }
        const bool ok = writer_.finish();
        record_named(writer_.saved());
        if (!ok && failure_.empty()) {
            // The first file left without its name is the one that failed; with none, the folder.
            const saving::SaveResult& failed = writer_.failure();
            failure_ = (pending_.empty() ? plan_.folder : pending_.front().file) + ": " +
                       (failed.error != 0 ? std::strerror(failed.error) : failed.reason);
        }
        pending_.clear();
    }

    const Options& options_;
    const CapturePlan& plan_;
    Machine& machine_;
    saving::SeriesWriter writer_;
    CaptureProgress progress_;
    CaptureRecords records_;
    settings::RunState state_;
    frame::Frame frame_;
    std::optional<saving::FrameFile> stdout_file_;
    std::deque<FrameRecord> pending_;  // read out, not yet named, in order
    long saved_ = 0;                   // named (or written to stdout) and recorded
    bool records_failed_ = false;      // the records file took no more
    std::string failure_;
    Steady::time_point start_;
};

}  // namespace

int run_headless(const Options& options)
{
    std::string error;
    std::optional<CapturePlan> plan = plan_capture(options, error);
    if (!plan) {
        say(error + " (see --help)");
        return kUsage;
    }
    const machine::DriveMap drives(std::map<char, std::string>{{'C', plan->folder}});
    if (!check_targets(options, *plan, drives)) {
        return kFailed;
    }
    // Signals before the card: a stop from here on ends the run in order.
    host::install_stop_handlers();
    auto machine = build_machine(options, error);
    if (!machine) {
        say(error + "; 0 frames saved");
        return kFailed;
    }
    Capture capture(options, *plan, *machine, drives);
    return capture.run();
}

}  // namespace app
