#include "host/caption/caption_tracker.hpp"

#include <utility>

namespace host::caption {

CaptionTracker::CaptionTracker(const machine::Clock& clock, CaptionSink& sink, std::function<std::string()> card,
                               int (*columns)())
    : clock_(clock), sink_(sink), card_(std::move(card)), columns_(columns)
{
}

void CaptionTracker::start()
{
    update(true);
}

void CaptionTracker::refresh()
{
    if (card_() != facts_.card) {
        update(false);
    }
}

void CaptionTracker::update(bool at_once)
{
    machine::Clock::duration now = clock_.now();
    if (!at_once && shown_once_ && now - last_shown_ < kInterval) {
        return;
    }
    last_shown_ = now;
    shown_once_ = true;
    if (!series_file_.empty()) {
        facts_.last_file = absolute_path(series_file_);
        series_file_.clear();
    }
    facts_.card = card_();
    sink_.show(caption_text(facts_, columns_()));
}

void CaptionTracker::frame_shown()
{
    machine::Clock::duration now = clock_.now();
    if (frames_ == 0) {
        frames_since_ = now;
    }
    ++frames_;
    // The rate over the frames since the last update: it follows changes within a tenth
    // of a second, and needs a tenth of a second of frames to mean anything.
    if (now - frames_since_ >= kInterval) {
        facts_.frames_per_second = frames_per_second(frames_ - 1, now - frames_since_);
        frames_since_ = now;
        frames_ = 1;
        update(false);
    }
}

void CaptionTracker::preview_ended()
{
    facts_.frames_per_second.reset();
    frames_ = 0;
    update(true);
}

void CaptionTracker::series_progress(int saved, int total, const std::string& last_file)
{
    // During a series the last file is the series' own, not the one saved before it.
    if (!last_file.empty()) {
        series_file_ = last_file;
    }
    machine::Clock::duration now = clock_.now();
    if (saved == 0) {
        series_start_ = now;
    }
    facts_.series = SeriesProgress{saved, total, time_left(now - series_start_, saved, total)};
    update(saved == 0);
}

void CaptionTracker::series_ended(const std::string& last_file)
{
    facts_.series.reset();
    series_file_.clear();
    if (!last_file.empty()) {
        facts_.last_file = absolute_path(last_file);
    }
    update(true);
}

void CaptionTracker::file_written(const std::string& host_path)
{
    facts_.last_file = absolute_path(host_path);
    update(true);
}

}  // namespace host::caption
