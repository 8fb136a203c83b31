// What --source opens, for the tests that look at the source rather than at the result
// shape: null with the one-line reason in `error`.
#pragma once

#include <memory>
#include <string>

#include "app/source_setup.hpp"

inline std::unique_ptr<machine::VideoSource> open_source(const std::string& source, machine::VideoTiming timing,
                                                         const machine::Clock& clock, std::string& error)
{
    auto opened = app::open_source(source, timing, clock);
    if (!opened) {
        error = opened.error().reason;
        return nullptr;
    }
    return std::move(*opened);
}

// With instant timing: every new frame asked for is the next picture.
inline std::unique_ptr<machine::VideoSource> open_source(const std::string& source, std::string& error)
{
    static const machine::SteadyClock clock;
    return open_source(source, machine::VideoTiming::instant(), clock, error);
}
