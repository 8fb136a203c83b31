// Which picture form the user's terminal can show: kitty graphics where the environment
// says kitty, sixel where the terminal says so when asked, Unicode blocks otherwise.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/terminal/pictures/terminal_picture.hpp"

namespace host::terminal {

// From the environment alone; nothing when it does not tell.
std::optional<PictureForm> form_from_environment();

// Whether a primary device attributes answer ("ESC [ ? 62 ; 4 ; ... c") lists sixel (4).
bool attributes_list_sixel(std::string_view answer);

// Asks the terminal on standard input/output (before the screen is taken) and waits for
// its answer at most timeout_ms. What the user typed meanwhile goes to `typed_ahead`, in
// order, for the keyboard to read first; an answer that comes later is the keyboard's
// to swallow.
bool terminal_answers_sixel(std::string& typed_ahead, int timeout_ms = 300);

// What was read while waiting for the answer, without the answer.
std::string typed_around_answer(const std::string& read);

// The cell size in pixels, when the terminal reports it.
void cell_size(int& width, int& height);

}  // namespace host::terminal
