/*
 * Hands each report to the fan-out's listeners in turn, on the thread that made the call, and
 * supplies one shared report that ignores everything. The list holds plain pointers, so a listener
 * must outlive the last report sent through it. Nothing locks the list, so add() must not run
 * while a report is being passed on.
 */
#include "machine/work_report.hpp"

namespace machine {

WorkReport& no_work_report()
{
    static WorkReport nothing;  // keeps no state: every call does nothing
    return nothing;
}

void WorkReportFanOut::command_started(char command)
{
    for (WorkReport* listener : listeners_) {
        listener->command_started(command);
    }
}

void WorkReportFanOut::command_ended()
{
    for (WorkReport* listener : listeners_) {
        listener->command_ended();
    }
}

void WorkReportFanOut::frame_shown()
{
    for (WorkReport* listener : listeners_) {
        listener->frame_shown();
    }
}

void WorkReportFanOut::preview_ended()
{
    for (WorkReport* listener : listeners_) {
        listener->preview_ended();
    }
}

void WorkReportFanOut::series_progress(int saved, int total, const std::string& last_file)
{
    for (WorkReport* listener : listeners_) {
        listener->series_progress(saved, total, last_file);
    }
}

void WorkReportFanOut::series_ended(const std::string& last_file)
{
    for (WorkReport* listener : listeners_) {
        listener->series_ended(last_file);
    }
}

void WorkReportFanOut::file_written(const std::string& host_path)
{
    for (WorkReport* listener : listeners_) {
        listener->file_written(host_path);
    }
}

// Each listener gets the same two views, not copies, and a slow one delays those after it.
void WorkReportFanOut::frame_acquired(std::span<const std::uint8_t> pimagelow, std::span<const std::uint8_t> pimagehi)
{
    for (WorkReport* listener : listeners_) {
        listener->frame_acquired(pimagelow, pimagehi);
    }
}

}  // namespace machine
