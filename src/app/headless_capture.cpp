#include "app/headless_capture.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "app/camera_messages.hpp"
#include "app/capture_plan.hpp"
#include "app/capture_progress.hpp"
#include "app/capture_records.hpp"
#include "app/machine_setup.hpp"
#include "frame/frame.hpp"
#include "host/signals/stop_signals.hpp"
#include "machine/grabber/sim_card.hpp"
#include "machine/stop.hpp"
#include "saving/capture_loop.hpp"
#include "saving/series_writer.hpp"
#include "saving/stdout_sink.hpp"
#include "settings/run_state.hpp"

namespace app {
namespace {

constexpr int kSaved = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

void say(const std::string& line)
{
    std::fprintf(stderr, "framegrab: %s\n", line.c_str());
}

std::string saved_text(long saved)
{
    return std::to_string(saved) + (saved == 1 ? " frame" : " frames") + " saved";
}

// Where the frames come from, for every record. A camera keeps its own pace: the
// simulated card's timing and base address say nothing of its frames.
RecordSource record_source(const Options& options, const Machine& machine, const settings::RunState& state)
{
    if (options.card == CardKind::isa) {
        return {"isa", "card", state.data_port};
    }
    if (machine.live != nullptr) {
        return {options.source, std::nullopt, std::nullopt};
    }
    return {options.source, timing_row(options.timing).name, state.data_port};
}

bool exists(const std::string& host_path)
{
    struct stat st {};
    return ::lstat(host_path.c_str(), &st) == 0;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Everything the run would write is looked at before the card is: a missing folder, or
// a file that is there and may not be replaced, stops it with nothing acquired. Names are
// matched exactly as the file system holds them, as the files will be written.
bool check_targets(const Options& options, const CapturePlan& plan)
{
    if (!options.metadata.empty() && !options.overwrite && exists(options.metadata)) {
        say(options.metadata + " exists: not overwriting it (-y replaces it); 0 frames saved");
        return false;
    }
    if (plan.to_stdout) {
        return true;
    }
    if (const int folder = ::open(plan.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
        ::close(folder);
    } else {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            say(plan.folder + ": no such folder (folders are never created); 0 frames saved");
        } else {
            say(plan.shown_name(options.start_number) + ": " + std::strerror(error) + "; 0 frames saved");
        }
        return false;
    }
    if (options.overwrite) {
        return true;
    }
    std::unique_ptr<DIR, DirCloser> listing(::opendir(plan.folder.c_str()));
    if (!listing) {
        say(plan.folder + ": " + std::strerror(errno) + "; 0 frames saved");
        return false;
    }
    // The folder read once, rather than a look-up for each of a million names.
    const long last = options.start_number + (options.count - 1);
    errno = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        std::optional<long> number = plan.number_of(entry->d_name);
        if (number && (!plan.name.numbered || (*number >= options.start_number && *number <= last))) {
            say(plan.shown_folder + entry->d_name + " exists: not overwriting it (-y replaces it); 0 frames saved");
            return false;
        }
    }
    if (errno != 0) {
        say(plan.folder + ": " + std::strerror(errno) + "; 0 frames saved");
        return false;
    }
    return true;
}

// The sink chosen once for the run: the durable series writer, with the host paths as
// typed, or standard output.
base::Result<std::unique_ptr<saving::FrameSink>> sink_for(const CapturePlan& plan, long start_number)
{
    if (plan.to_stdout) {
        base::Result<saving::StdoutSink> out = saving::StdoutSink::open(plan.format);
        if (!out) {
            return base::Failure{std::string(saving::StdoutSink::kShown) + ": " + out.error().reason};
        }
        return std::unique_ptr<saving::FrameSink>(std::make_unique<saving::StdoutSink>(std::move(*out)));
    }
    return std::unique_ptr<saving::FrameSink>(
        std::make_unique<saving::SeriesWriter>(plan.format, [&plan, start_number](long index) {
            const long number = start_number + index;
            return saving::NamedFile{plan.shown_name(number), saving::FileTarget{plan.folder, plan.file_name(number)}};
        }));
}

// The run itself: the frames, their records, the progress line and how it ended.
class Capture final : public saving::CaptureWatcher {
public:
    // When the run began, on the machine's clock, and how long the machine took to build.
    struct Began {
        machine::Clock::duration at;
        machine::Clock::duration opening;
    };

    Capture(const Options& options, const CapturePlan& plan, Machine& machine, machine::WorkReport& report, Began began)
        : options_(options), plan_(plan), machine_(machine), report_(report), began_(began),
          progress_(stderr, !options.quiet && ::isatty(STDERR_FILENO) != 0, options.count)
    {
        if (options.card == CardKind::sim) {
            settings::set_data_port(state_, options.sim_base);
        }
    }

    int run(saving::FrameSink& sink)
    {
        if (!options_.metadata.empty()) {
            const RecordSource source = record_source(options_, machine_, state_);
            if (base::Result<void> opened = records_.open(options_.metadata, options_.overwrite, source); !opened) {
                say(opened.error().reason + "; 0 frames saved");
                return kFailed;
            }
        }
        const machine::Clock& clock = machine_.clock;
        start_ = clock.now();
        const auto interval =
            std::chrono::duration_cast<machine::Clock::duration>(std::chrono::duration<double>(options_.interval));
        interval_ = interval;
        const saving::CaptureEnd end = saving::capture(
            {{machine_.bus, clock, machine_.frame_wait}, state_, frame_, options_.count, interval, machine_.live}, sink,
            *this);
        // The frames in hand are out, up to the first that failed: each is counted and recorded.
        record_named(sink.saved());
        if (end == saving::CaptureEnd::card_silent && failure_.empty()) {
            failure_ = machine_.live != nullptr
                           ? no_frame_text(machine_.live->status(), machine_.frame_wait, options_.trigger)
                           : "no answer from the card at port " + std::to_string(state_.ctrl_port);
        }
        if (!sink.finish() && failure_.empty()) {
            failure_ = reason_of(sink.failure());
        }
        pending_.clear();
        progress_.update(saved_, clock.now() - start_);
        if (base::Result<void> closed = records_.close(); !closed && failure_.empty()) {
            failure_ = closed.error().reason;
        }
        progress_.clear();
        const auto whole = clock.now() - began_.at;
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
            // The rest (a reader that went away: SIGPIPE) end the process as they would have,
            // once the camera has what the run changed in it back.
            let_go_of_camera(machine_);
            host::reraise(signo);
        }
        if (!failure_.empty()) {
            return kFailed;
        }
        if (!options_.quiet) {
            say(CaptureProgress::summary(saved_, plan_.to_stdout ? saving::StdoutSink::kShown : where(), whole,
                                         began_.opening, options_.card == CardKind::isa ? "card" : "source"));
        }
        return kSaved;
    }

    // A record waits for its file's name.
    void acquired(const saving::Acquisition& acquisition) override
    {
        report_.frame_acquired(frame_.low(), frame_.hi());
        const long number = options_.start_number + acquisition.index;
        FrameRecord record{plan_.to_stdout ? "-" : plan_.shown_name(number),
                           acquisition.index + 1,
                           acquisition.taken,
                           std::chrono::duration<double>(acquisition.since_start).count(),
                           std::nullopt,
                           {}};
        if (interval_ > machine::Clock::duration::zero()) {
            record.slots_missed = acquisition.slots_missed;
        }
        if (machine_.live != nullptr && machine_.sim_card->frozen_facts()) {
            const machine::LiveSource::Facts& facts = *machine_.sim_card->frozen_facts();
            record.camera = camera_columns(facts, last_facts_ ? &*last_facts_ : nullptr);
            last_facts_ = facts;
        }
        pending_.push_back(std::move(record));
    }

    bool progressed(long saved) override
    {
        record_named(saved);
        progress_.update(saved_, machine_.clock.now() - start_);
        return failure_.empty();
    }

private:
    std::string where() const
    {
        if (saved_ == 1) {
            return plan_.shown_name(options_.start_number);
        }
        return plan_.shown_name(options_.start_number) + " to " + plan_.shown_name(options_.start_number + saved_ - 1);
    }

    // Why the sink failed, in the words of a command line tool.
    std::string reason_of(const saving::SinkFailure& failure) const
    {
        switch (failure.stage) {
        case saving::SinkFailure::Stage::encoding:
            return failure.shown + ": the picture could not be encoded: " + failure.why.reason;
        case saving::SinkFailure::Stage::folder:
            return plan_.folder + ": " + failure.why.reason;
        case saving::SinkFailure::Stage::naming:
        case saving::SinkFailure::Stage::writing:
        case saving::SinkFailure::Stage::none:
            break;
        }
        return failure.shown + ": " + failure.why.reason;
    }

    // The first `named` frames are out: each is counted saved and recorded.
    void record_named(long named)
    {
        while (saved_ < named && !pending_.empty()) {
            if (records_.is_open() && !records_failed_) {
                if (base::Result<void> added = records_.add(pending_.front()); !added) {
                    records_failed_ = true;
                    if (failure_.empty()) {
                        failure_ = added.error().reason;
                    }
                }
            }
            report_.file_written(pending_.front().file);
            pending_.pop_front();
            ++saved_;
        }
    }

    const Options& options_;
    const CapturePlan& plan_;
    Machine& machine_;
    machine::WorkReport& report_;
    Began began_;
    CaptureProgress progress_;
    CaptureRecords records_;
    settings::RunState state_;
    frame::Frame frame_;
    std::deque<FrameRecord> pending_;  // read out, not yet out, in order: at most the sink's files in hand
    long saved_ = 0;                   // out and recorded
    bool records_failed_ = false;      // the records file took no more
    std::string failure_;
    machine::Clock::duration start_{};
    machine::Clock::duration interval_{};
    std::optional<machine::LiveSource::Facts> last_facts_;  // of the frame the row before
};

}  // namespace

int run_headless(const Options& options, machine::WorkReport& report)
{
    // The run as its user waits for it: the folder's checks and the source's opening too.
    const machine::SteadyClock clock;
    const machine::Clock::duration began = clock.now();
    base::Result<CapturePlan> plan = plan_capture(options);
    if (!plan) {
        say(plan.error().reason + " (see --help)");
        return kUsage;
    }
    if (!check_targets(options, *plan)) {
        return kFailed;
    }
    base::Result<std::unique_ptr<saving::FrameSink>> sink = sink_for(*plan, options.start_number);
    if (!sink) {
        say(sink.error().reason + "; 0 frames saved");
        return kFailed;
    }
    // Signals before the card: a stop from here on ends the run in order.
    host::install_stop_handlers();
    std::string error;
    const machine::Clock::duration opening = clock.now();
    auto machine = build_machine(options, error);
    if (!machine) {
        say(error + "; 0 frames saved");
        return kFailed;
    }
    Capture capture(options, *plan, *machine, report, {began, clock.now() - opening});
    return capture.run(**sink);
}

}  // namespace app
