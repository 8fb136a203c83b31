// The caption in the user's terminal: on the row below the 80 x 25 screen when the
// terminal has one, else in the terminal's title where it has one, else nowhere.
#pragma once

#include <string>
#include <string_view>

#include "host/caption/caption_sink.hpp"

namespace host::terminal {

// Terminals known to take OSC 2 for their title, for those whose terminfo does not say so.
bool title_by_osc2(std::string_view term);

class CaptionLine final : public caption::CaptionSink {
public:
    // Needs an open TerminalSession for as long as it is used.
    CaptionLine();
    ~CaptionLine() override;
    CaptionLine(const CaptionLine&) = delete;
    CaptionLine& operator=(const CaptionLine&) = delete;

    // Gives the terminal its own title back, if the caption took it, on the orderly way
    // out; a stop signal's hand-back gives it back with the rest of the terminal.
    void give_back_title();

    void show(const std::string& utf8) override;

    // The width the text may take where it goes now.
    static int width();

private:
    void show_in_title(const std::string& utf8);

    std::string title_start_;  // empty: the terminal has no title we can set
    std::string title_end_;
    bool title_set_ = false;
};

}  // namespace host::terminal
