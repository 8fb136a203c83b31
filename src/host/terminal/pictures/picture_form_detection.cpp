/*
 * Finds out what the terminal can show, either from environment variables or by asking it. The
 * overload on standard input and output changes the line settings for the length of the query and
 * leaves the exchange to the overload that takes a Tty. That one gathers the raw bytes in
 * typed_ahead while a throwaway decoder looks for the answer among them.
 */
#include "host/terminal/pictures/picture_form_detection.hpp"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "host/terminal/keys/key_decoder.hpp"

namespace host::terminal {

std::optional<PictureForm> form_from_environment()
{
    const char* term = std::getenv("TERM");
    if (std::getenv("KITTY_WINDOW_ID") != nullptr || (term != nullptr && std::strstr(term, "kitty") != nullptr)) {
        return PictureForm::kitty;
    }
    return std::nullopt;
}

bool terminal_answers_sixel(Tty& tty, std::string& typed_ahead, int timeout_ms)
{
    typed_ahead.clear();
    if (!tty.write("\033[c")) {
        return false;
    }
    bool answered = false;
    bool sixel = false;
    KeyDecoder decoder;  // only for the answer: the keys are the keyboard's to read
    decoder.on_answer([&](const TerminalAnswer& answer) {
        if (answer.kind == TerminalAnswer::Kind::device_attributes) {
            answered = true;
            sixel = lists_sixel(answer);
        }
    });
    std::vector<int> keys;
    // Keys typed meanwhile come before the answer, or after it in the same read.
    while (!answered) {
        std::size_t seen = typed_ahead.size();
        Tty::Read result = tty.read(typed_ahead, timeout_ms);
        // An interrupted read starts over with the full timeout, so signals can stretch the total
        // wait.
        if (result == Tty::Read::interrupted) {
            continue;
        }
        // A timeout or closed input ends the wait with sixel still false; what was read so far
        // stays in typed_ahead.
        if (result != Tty::Read::bytes) {
            break;
        }
        decoder.feed(std::string_view(typed_ahead).substr(seen), keys);
    }
    return sixel;
}

bool terminal_answers_sixel(std::string& typed_ahead, int timeout_ms)
{
    typed_ahead.clear();
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        return false;
    }
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) {
        return false;
    }
    termios raw = saved;
    // The answer ends without a newline, so line mode would hold it back, and echo would print it
    // on the screen.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    StandardTty tty;
    bool sixel = terminal_answers_sixel(tty, typed_ahead, timeout_ms);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return sixel;
}

void cell_size(int& width, int& height)
{
    Tty::Size size = StandardTty().size();
    width = 0;
    height = 0;
    // Without a pixel width both stay 0, which TerminalPicture replaces with 10 x 20; 800 pixels
    // over 80 columns give 10.
    if (size.columns > 0 && size.rows > 0 && size.pixel_width > 0) {
        width = size.pixel_width / size.columns;
        height = size.pixel_height / size.rows;
    }
}

}  // namespace host::terminal
