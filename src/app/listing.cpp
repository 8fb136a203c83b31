/*
 * Answers the two listing options: it gathers rows from the source kinds, has them laid out as a
 * table and writes that to stdout. Sources are looked for across the kinds that can search, while
 * settings come from the one source named. Messages go to stderr, so stdout holds nothing but the
 * table. A failure turns the exit status to kNotWhole even where rows were printed.
 */
#include "app/listing.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "app/listing_rows.hpp"
#include "app/source_setup.hpp"
#include "app/timing_table.hpp"
#include "machine/clock.hpp"
#include "text/format.hpp"
#include "text/translate.hpp"

namespace app {
namespace {

constexpr int kListed = 0;
constexpr int kNotWhole = 1;

void say(const std::string& text)
{
    std::fprintf(stderr, "framegrab: %s\n", text.c_str());
}

int print(const Table& table, const Options& options)
{
    const std::string text = options.json ? json_lines(table) : tab_separated(table);
    // stdout may be buffered, so a full disk can show up only at the flush; without it the run
    // could report success for a list that was never written.
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        say(text::format(text::tr("write error: %s"), {std::strerror(errno)}));
        return kNotWhole;
    }
    return kListed;
}

int list_sources(const Options& options)
{
    FoundSources all;
    for (const SourceKind& kind : source_kinds()) {
        // A kind without a find function cannot be searched for and adds neither rows nor
        // failures.
        if (!kind.find) {
            continue;
        }
        FoundSources found = kind.find();
        all.rows.insert(all.rows.end(), found.rows.begin(), found.rows.end());
        all.failures.insert(all.failures.end(), found.failures.begin(), found.failures.end());
    }
    // The rows that were found are printed before the failures are told, so one kind that cannot
    // be looked at does not cost the others their place in the list.
    const int printed = print(sources_table(all.rows), options);
    for (const base::Failure& failure : all.failures) {
        say(text::format(text::tr("cannot look at %s"), {failure.reason}));
    }
    // An empty list is an answer; a person at a terminal is told so in words.
    if (all.rows.empty() && all.failures.empty() && ::isatty(STDERR_FILENO) == 1) {
        say(std::string(text::tr("found no source: no GenICam camera answers, and /dev holds no V4L2 capture device")));
    }
    // The condition groups as (not printed or some failure), so a complete print with one failure
    // still returns 1.
    return printed != kListed || !all.failures.empty() ? kNotWhole : kListed;
}

int list_settings(const Options& options)
{
    base::Result<NamedSource> named = read_source(options.source);
    if (!named) {
        say(named.error().reason);
        return kNotWhole;
    }
    // Checked before describe is called, so a refused command line never gets as far as the
    // source's description.
    if (!named->settings.settings.empty()) {
        say(text::format(
            text::tr(
                "--list-settings shows %s as it is: give it without its settings (they would change the source first)"),
            {options.source}));
        return kNotWhole;
    }
    const machine::SteadyClock clock;
    const SourceRequest request{options.source,  named->settings, timing_row(options.timing).video, clock, {},
                                options.ca_file, std::nullopt};
    base::Result<std::vector<SettingRow>> rows = named->kind->describe(request);
    if (!rows) {
        say(text::format(text::tr("cannot use the source %s"), {rows.error().reason}));
        return kNotWhole;
    }
    return print(settings_table(*rows), options);
}

}  // namespace

int run_listing(const Options& options)
{
    return options.listing == Listing::sources ? list_sources(options) : list_settings(options);
}

}  // namespace app
