// The layout every screen shares: title, status lines, message line and input line, and
// the small helpers commands use to write there.
#pragma once

#include <initializer_list>
#include <string_view>

#include "console/console.hpp"
#include "settings/run_state.hpp"
#include "text/translate.hpp"

namespace ui {

struct Position {
    int x;
    int y;
};

inline constexpr Position kTitle{2, 1};
inline constexpr Position kBaseAddressLine{10, 2};
inline constexpr Position kDirectoryLine{10, 3};
inline constexpr Position kStatusLabel{2, 21};
inline constexpr Position kMessageLine{12, 21};
inline constexpr Position kCommandPrompt{1, 24};
inline constexpr Position kInputLine{16, 24};

inline constexpr std::string_view kTitleText =
    text::N_("► Utilitaire d'acquisition 512*256*256 greyscale  - version 2.02 - 08/99. ◄");

// The cells a text at `at` may fill: up to the message line after the status label, up to
// the input line after the command prompt, a blank left before either; the rest of the
// row anywhere else.
int field_at(Position at);

// Goes to `at` and prints the message in the operator's language, within field_at(at)
// (ui/screen_text.hpp); its trailing blanks are given with it.
void message(console::Console& con, Position at, std::string_view text, std::initializer_list<console::Arg> args = {});

// A message of our own on the message line, kept within it (ui/message_line.hpp).
void padded_message(console::Console& con, std::string_view text, std::initializer_list<console::Arg> args = {});

// 67 spaces at the input line.
void blank_input_line(console::Console& con);

// Goes to the input line and waits for one key, not echoed.
int read_key_at_input_line(console::Console& con);

// Rows 2 and 3, printed after the rest of a screen: their trailing blanks run on into the
// rows below.
void status_lines(console::Console& con, const settings::RunState& state);

// The frame every screen is drawn in: title first, then the caller's items, then the
// status label, the status lines and the command prompt.
void screen_title(console::Console& con);
void screen_footer(console::Console& con, const settings::RunState& state);

}  // namespace ui
