// Which picture form the user's terminal can show: kitty graphics where the environment
// says kitty, sixel where the terminal says so when asked, Unicode blocks otherwise.
#pragma once

#include <optional>
#include <string>

#include "host/terminal/pictures/terminal_picture.hpp"
#include "host/terminal/tty.hpp"

namespace host::terminal {

// From the environment alone; nothing when it does not tell.
std::optional<PictureForm> form_from_environment();

// Asks the terminal for its device attributes and waits for the answer, at most
// timeout_ms between reads: whether they list sixel. Everything read meanwhile (the keys
// the user typed and the answer) goes to `typed_ahead`, in order, for the keyboard to
// read first; its decoder drops the answer, and swallows one that comes later.
bool terminal_answers_sixel(Tty& tty, std::string& typed_ahead, int timeout_ms);
// The same on standard input/output, before the screen is taken.
bool terminal_answers_sixel(std::string& typed_ahead, int timeout_ms = 300);

// The cell size in pixels, when the terminal reports it.
void cell_size(int& width, int& height);

}  // namespace host::terminal
