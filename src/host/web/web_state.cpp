/*
 * Gathers what the running commands or the headless capture report and renders it as one JSON
 * object. The reports and json() may come from different threads, so each takes mutex_ before it
 * touches the shared counters, and json() shows one consistent moment. Frames feed a rate measured
 * over short windows; saved files feed the series' progress, from which the time left is worked
 * out when the JSON is built.
 */
#include "host/web/web_state.hpp"

#include <cstdio>

#include "host/caption/caption_text.hpp"
#include "host/web/json_text.hpp"

namespace host::web {
namespace {

constexpr std::chrono::milliseconds kRateWindow{500};

const char* signal_name(Signal signal)
{
    switch (signal) {
    case Signal::frozen:
        return "frozen";
    case Signal::none:
        return "none";
    case Signal::waiting:
        return "waiting";
    case Signal::live:
        break;
    }
    return "live";
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

WebState::WebState(const machine::Clock& clock, RunFacts facts, FrameMailbox* mailbox)
    : clock_(clock), facts_(std::move(facts)), mailbox_(mailbox)
{
    // A headless run is one series from the start, so that file_written() has a count to add to.
    if (facts_.headless) {
        series_ = Series{0, facts_.frames, clock_.now()};
    }
}

void WebState::command_started(char command)
{
    std::lock_guard lock(mutex_);
    command_ = command;
}

void WebState::command_ended()
{
    std::lock_guard lock(mutex_);
    command_ = 0;
}

// The caller holds mutex_. The rate comes from the gaps between frames, not from the frames: at
// one every 20 ms, the 26th arrives 500 ms after the first and closes the window with 25 gaps.
// That frame also opens the next window, hence the restart at 1.
void WebState::count_frame()
{
    const machine::Clock::duration now = clock_.now();
    if (frames_ == 0) {
        frames_since_ = now;
    }
    ++frames_;
    if (now - frames_since_ >= kRateWindow) {
        frames_per_second_ = host::caption::frames_per_second(frames_ - 1, now - frames_since_);
        frames_since_ = now;
        frames_ = 1;
    }
}

void WebState::frame_shown()
{
    std::lock_guard lock(mutex_);
    count_frame();
}

void WebState::preview_ended()
{
    std::lock_guard lock(mutex_);
    frames_per_second_.reset();
    // The next frame opens a fresh window, so the pause between previews does not lower the rate.
    frames_ = 0;
}

void WebState::series_progress(int saved, int total, const std::string& last_file)
{
    std::lock_guard lock(mutex_);
    // A report of 0 saved restarts the clock and takes the total anew; later reports leave both as
    // they are.
    if (saved == 0 || !series_) {
        series_ = Series{0, total, clock_.now()};
    }
    series_->saved = saved;
    if (!last_file.empty()) {
        last_file_ = host::caption::absolute_path(last_file);
    }
}

void WebState::series_ended(const std::string& last_file)
{
    std::lock_guard lock(mutex_);
    series_.reset();
    if (!last_file.empty()) {
        last_file_ = host::caption::absolute_path(last_file);
    }
}

void WebState::file_written(const std::string& host_path)
{
    std::lock_guard lock(mutex_);
    // Headless, every file the run saves comes here: they make its progress.
    if (facts_.headless && series_) {
        ++series_->saved;
    }
    last_file_ = host_path == "-" ? host_path : host::caption::absolute_path(host_path);
}

void WebState::frame_acquired(std::span<const std::uint8_t> pimagelow, std::span<const std::uint8_t> pimagehi)
{
    // Posted before mutex_ is taken: the mailbox has its own lock, so copying a frame does not
    // hold up json().
    if (mailbox_ != nullptr) {
        mailbox_->post(pimagelow, pimagehi);
    }
    std::lock_guard lock(mutex_);
    count_frame();
}

std::string WebState::json(Signal signal) const
{
    std::lock_guard lock(mutex_);
    std::string out = "{\"mode\":";
    out += facts_.headless ? "\"headless\"" : "\"interactive\"";
    out += ",\"source\":" + json_string(facts_.source);
    out += ",\"card\":" + json_string(facts_.card);
    out += R"(,"signal":")";
    out += signal_name(signal);
    out += R"(","command":)";
    out += command_ != 0 ? json_string(std::string(1, command_)) : "null";
    out += ",\"frames_per_second\":";
    out += frames_per_second_ ? number(*frames_per_second_) : "null";
    out += ",\"series\":";
    if (series_) {
        const auto left = host::caption::time_left(clock_.now() - series_->start, static_cast<int>(series_->saved),
                                                   static_cast<int>(series_->total));
        out += "{\"saved\":" + std::to_string(series_->saved) + ",\"total\":" + std::to_string(series_->total) +
               ",\"seconds_left\":" + (left ? std::to_string(left->count()) : "null") + "}";
    } else {
        out += "null";
    }
    out += ",\"last_file\":";
    out += last_file_.empty() ? "null" : json_string(last_file_);
    out += "}";
    return out;
}

}  // namespace host::web
