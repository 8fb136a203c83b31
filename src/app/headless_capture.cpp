#include "app/headless_capture.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <unistd.h>

#include "app/camera_messages.hpp"
#include "app/capture_plan.hpp"
#include "app/capture_progress.hpp"
#include "app/capture_records.hpp"
#include "app/capture_targets.hpp"
#include "app/machine_setup.hpp"
#include "app/terminal_safe.hpp"
#include "frame/frame.hpp"
#include "host/signals/stop_signals.hpp"
#include "machine/grabber/sim_card.hpp"
#include "machine/stop.hpp"
#include "saving/capture_loop.hpp"
#include "saving/series_writer.hpp"
#include "saving/stream_sink.hpp"
#include "settings/run_state.hpp"
#include "text/format.hpp"
#include "text/translate.hpp"

namespace app {
namespace {

constexpr int kSaved = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// One line on stderr. The names in it are the user's bytes: a terminal is shown their
// control characters escaped, a file or a pipe gets them as they are.
void say(const std::string& line)
{
    static const bool terminal = ::isatty(STDERR_FILENO) != 0;
    std::fprintf(stderr, "framegrab: %s\n", terminal ? terminal_safe(line).c_str() : line.c_str());
}

void say_failed(const std::string& why, long saved)
{
    say(CaptureProgress::failure(why, saved));
}

// A wait that a stop signal ended: the stop is what happened, not a failure.
bool cut_by_stop(const base::Failure& why)
{
    return why.code == EINTR && machine::stop_requested() != 0;
}

// The status of a run a stop signal ended: 128+n for the signals that ask a run to stop;
// the rest (a reader that went away: SIGPIPE) end the process as they would have, once
// the camera, if there is one, has what the run changed in it back.
int stop_status(Machine* machine)
{
    const int signo = machine::stop_requested();
    if (signo == SIGINT || signo == SIGTERM || signo == SIGHUP) {
        return 128 + signo;
    }
    if (machine != nullptr) {
        let_go_of_camera(*machine);
    }
    host::reraise(signo);
}

// How a run that a stop signal ended says so.
int stopped(long saved, Machine* machine)
{
    say_failed(text::format(text::tr("stopped by SIG%s"), {sigabbrev_np(machine::stop_requested())}), saved);
    return stop_status(machine);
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

using MadeSink = base::Result<std::unique_ptr<saving::FrameSink>>;

MadeSink stream_sink(format::PictureFormat format, int fd, const std::string& shown, bool owned)
{
    base::Result<saving::StreamSink> out = saving::StreamSink::open(format, fd, shown, owned);
    if (!out) {
        return base::Failure{shown + ": " + out.error().reason, out.error().code};
    }
    return std::unique_ptr<saving::FrameSink>(std::make_unique<saving::StreamSink>(std::move(*out)));
}

// The sink chosen once for the run: the durable series writer, with the host paths as
// typed; or a stream written into: standard output, or the one name when it is a FIFO
// (opened once it has a reader), the null device or standard output itself.
MadeSink sink_for(const CapturePlan& plan, const CaptureTargets& targets, const Options& options, int standard_output)
{
    if (plan.to_stdout) {
        return stream_sink(plan.format, standard_output, std::string(text::tr(saving::StreamSink::kStandardOutput)),
                           false);
    }
    const std::string shown = plan.shown_name(options.start_number);
    if (targets.single.kind == machine::TargetKind::standard_output) {
        return stream_sink(plan.format, standard_output, shown, false);
    }
    if (targets.single.is_stream()) {
        base::Result<int> fd = machine::open_stream(plan.folder + "/" + plan.name.before);
        if (!fd) {
            return base::Failure{shown + ": " + fd.error().reason, fd.error().code};
        }
        return stream_sink(plan.format, *fd, shown, true);
    }
    const long start_number = options.start_number;
    return std::unique_ptr<saving::FrameSink>(std::make_unique<saving::SeriesWriter>(
        plan.format,
        [&plan, start_number](long index) {
            const long number = start_number + index;
            return saving::NamedFile{plan.shown_name(number), saving::FileTarget{plan.folder, plan.file_name(number)}};
        },
        machine::DurableSeries::kDefaultInFlight,
        options.overwrite ? machine::ExistingName::replaced : machine::ExistingName::kept));
}

// The run itself: the frames, their records, the progress line and how it ended.
class Capture final : public saving::CaptureWatcher {
public:
    // When the run began, on the machine's clock, and how long the machine took to build.
    struct Began {
        machine::Clock::duration at;
        machine::Clock::duration opening;
    };

    Capture(const Options& options, const CapturePlan& plan, Machine& machine, machine::WorkReport& report, Began began,
            int standard_output)
        : options_(options), plan_(plan), machine_(machine), report_(report), began_(began),
          standard_output_(standard_output),
          progress_(stderr, !options.quiet && ::isatty(STDERR_FILENO) != 0, options.count)
    {
        if (options.card == CardKind::sim) {
            settings::set_data_port(state_, options.sim_base);
        }
    }

    int run(saving::FrameSink& sink, const machine::Target& records_target)
    {
        if (!options_.metadata.empty()) {
            const RecordSource source = record_source(options_, machine_, state_);
            if (base::Result<void> opened =
                    records_.open(options_.metadata, records_target, options_.overwrite, source, standard_output_);
                !opened) {
                if (cut_by_stop(opened.error())) {
                    return stopped(0, &machine_);
                }
                say_failed(opened.error().reason, 0);
                return kFailed;
            }
        }
        const machine::Clock& clock = machine_.clock;
        start_ = clock.now();
        const auto interval =
            std::chrono::duration_cast<machine::Clock::duration>(std::chrono::duration<double>(options_.interval));
        interval_ = interval;
        const saving::CaptureEnd end = saving::capture({{machine_.bus, clock, machine_.frame_wait},
                                                        state_,
                                                        frame_,
                                                        options_.count,
                                                        interval,
                                                        native_frames(options_, machine_),
                                                        machine_.live},
                                                       sink, *this);
        // The frames in hand are out, up to the first that failed: each is counted and recorded.
        record_named(sink.saved());
        if (end == saving::CaptureEnd::card_silent) {
            fail({machine_.live != nullptr
                      ? no_frame_text(machine_.live->status(), machine_.frame_wait, options_.trigger)
                      : text::format(text::tr("no answer from the card at port %d"),
                                     {static_cast<int>(state_.ctrl_port)})});
        }
        if (!sink.finish()) {
            fail(reason_of(sink.failure()));
        }
        pending_.clear();
        progress_.update(saved_, clock.now() - start_);
        if (base::Result<void> closed = records_.close(); !closed) {
            fail(closed.error());
        }
        progress_.clear();
        const auto whole = clock.now() - began_.at;
        if (failure_ && !cut_by_stop(*failure_)) {
            say_failed(failure_->reason, saved_);
            return machine::stop_requested() != 0 ? stop_status(&machine_) : kFailed;
        }
        if (machine::stop_requested() != 0) {
            return stopped(saved_, &machine_);
        }
        if (!options_.quiet) {
            say(CaptureProgress::summary(
                saved_, where(), whole, began_.opening,
                std::string(options_.card == CardKind::isa ? text::tr("card") : text::tr("source"))));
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
                           {},
                           acquisition.picture.width,
                           acquisition.picture.height,
                           acquisition.picture.layout};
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

    void source_failed(const base::Failure& why) override { fail(why); }

    bool progressed(long saved) override
    {
        record_named(saved);
        progress_.update(saved_, machine_.clock.now() - start_);
        return !failure_;
    }

private:
    // The first failure is the one the run reports.
    void fail(base::Failure why)
    {
        if (!failure_) {
            failure_ = std::move(why);
        }
    }

    std::string where() const
    {
        if (plan_.to_stdout) {
            return std::string(text::tr(saving::StreamSink::kStandardOutput));
        }
        if (saved_ == 1) {
            return plan_.shown_name(options_.start_number);
        }
        // TRANSLATORS: the first and the last file a run saved.
        return text::format(text::tr("%s to %s"), {plan_.shown_name(options_.start_number),
                                                   plan_.shown_name(options_.start_number + saved_ - 1)});
    }

    // Why the sink failed, in the words of a command line tool.
    base::Failure reason_of(const saving::SinkFailure& failure) const
    {
        const int code = failure.why.code;
        switch (failure.stage) {
        case saving::SinkFailure::Stage::encoding:
            return {
                text::format(text::tr("%s: the picture could not be encoded: %s"), {failure.shown, failure.why.reason}),
                code};
        case saving::SinkFailure::Stage::folder:
            return {plan_.folder + ": " + failure.why.reason, code};
        case saving::SinkFailure::Stage::writing:
            // A file of that name came after the run looked: it is not replaced.
            if (code == EEXIST && !options_.overwrite) {
                return {text::format(text::tr("%s exists: not overwriting it (-y replaces it)"), {failure.shown}),
                        code};
            }
            break;
        case saving::SinkFailure::Stage::naming:
        case saving::SinkFailure::Stage::none:
            break;
        }
        return {failure.shown + ": " + failure.why.reason, code};
    }

    // The first `named` frames are out: each is counted saved and recorded.
    void record_named(long named)
    {
        while (saved_ < named && !pending_.empty()) {
            if (records_.is_open() && !records_failed_) {
                if (base::Result<void> added = records_.add(pending_.front()); !added) {
                    records_failed_ = true;
                    // Which files have a record: the first ones, up to the last written whole.
                    const std::string& why = added.error().reason;
                    fail({last_recorded_.empty()
                              ? text::format(text::tr("%s (no frame has a record)"), {why})
                              // TRANSLATORS: why the records file failed, then the last file it records.
                              : text::format(text::tr("%s (the records stop after %s)"), {why, last_recorded_}),
                          added.error().code});
                } else {
                    last_recorded_ = pending_.front().file;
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
    const int standard_output_;
    CaptureProgress progress_;
    CaptureRecords records_;
    settings::RunState state_;
    frame::Frame frame_;
    std::deque<FrameRecord> pending_;  // read out, not yet out, in order: at most the sink's files in hand
    long saved_ = 0;                   // out and recorded
    bool records_failed_ = false;      // the records file took no more
    std::string last_recorded_;        // the file of the last record written
    std::optional<base::Failure> failure_;
    machine::Clock::duration start_{};
    machine::Clock::duration interval_{};
    std::optional<machine::LiveSource::Facts> last_facts_;  // of the frame the row before
};

}  // namespace

int run_headless(const Options& options, machine::WorkReport& report, int standard_output)
{
    // The run as its user waits for it: the folder's checks and the source's opening too.
    const machine::SteadyClock clock;
    const machine::Clock::duration began = clock.now();
    base::Result<CapturePlan> plan = plan_capture(options);
    if (!plan) {
        say(see_help(plan.error().reason));
        return kUsage;
    }
    // Signals first: from here on a stop ends every wait (a source that does not answer, a
    // FIFO nobody reads, a reader that does not read) and the run in order.
    host::install_stop_handlers();
    // Everything the run would write is looked at before the card is.
    base::Result<CaptureTargets> targets = check_targets(options, *plan);
    if (!targets) {
        say_failed(targets.error().reason, 0);
        return kFailed;
    }
    std::string error;
    const machine::Clock::duration opening = clock.now();
    auto machine = build_machine(options, error);
    if (!machine) {
        if (machine::stop_requested() != 0) {
            return stopped(0, nullptr);
        }
        say_failed(error, 0);
        return kFailed;
    }
    if (base::Result<void> holds = check_saved_pixels(options, *machine, plan->format); !holds) {
        say_failed(holds.error().reason, 0);
        return kFailed;
    }
    const Capture::Began began_at{began, clock.now() - opening};
    base::Result<std::unique_ptr<saving::FrameSink>> sink = sink_for(*plan, *targets, options, standard_output);
    if (!sink) {
        if (cut_by_stop(sink.error())) {
            return stopped(0, machine.get());
        }
        say_failed(sink.error().reason, 0);
        return kFailed;
    }
    Capture capture(options, *plan, *machine, report, began_at, standard_output);
    return capture.run(**sink, targets->records);
}

}  // namespace app
