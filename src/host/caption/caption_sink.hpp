// Where the caption ends up: a terminal row, the terminal's title, or nowhere.
#pragma once

#include <string>

namespace host::caption {

class CaptionSink {
public:
    virtual ~CaptionSink() = default;
    virtual void show(const std::string& utf8) = 0;
};

}  // namespace host::caption
