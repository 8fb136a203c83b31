/*
 * Finds out how the terminal can show pictures: the environment reveals kitty, a device attributes
 * query reveals sixel, and the window size gives the pixels of one cell. The query changes the
 * input mode, sends its request, gathers the reply until it is complete or time runs out, then
 * parses it and puts the saved mode back.
 */
#include "machine/terminal/picture_form_detection.hpp"

#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace machine::terminal {

std::optional<PictureForm> form_from_environment()
{
    const char* term = std::getenv("TERM");
    if (std::getenv("KITTY_WINDOW_ID") != nullptr || (term != nullptr && std::strstr(term, "kitty") != nullptr)) {
        return PictureForm::kitty;
    }
    return std::nullopt;
}

// Whole fields are compared: in "\033[?62;4;6c" the 62 is skipped and the 4 matches, whereas 14 or
// 42 would not.
bool attributes_list_sixel(std::string_view answer)
{
    std::size_t start = answer.find("\033[?");
    if (start == std::string_view::npos) {
        return false;
    }
    std::string_view rest = answer.substr(start + 3);
    std::size_t end = rest.find('c');
    if (end == std::string_view::npos) {
        return false;
    }
    rest = rest.substr(0, end);
    // The first number is the terminal's class; the attributes follow it.
    std::size_t pos = rest.find(';');
    while (pos != std::string_view::npos) {
        std::size_t next = rest.find(';', pos + 1);
        if (rest.substr(pos + 1, next == std::string_view::npos ? std::string_view::npos : next - pos - 1) == "4") {
            return true;
        }
        pos = next;
    }
    return false;
}

namespace {

// A whole answer has arrived: its introducer and, after it, the final 'c'.
bool answer_complete(const std::string& answer)
{
    std::size_t start = answer.find("\033[?");
    return start != std::string::npos && answer.find('c', start) != std::string::npos;
}

}  // namespace

bool terminal_answers_sixel(int timeout_ms)
{
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        return false;
    }
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) {
        return false;
    }
    termios raw = saved;
    // The reply has no newline, so canonical mode would hold it back, and echo would print it on
    // the screen.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // With both at zero read never blocks, which leaves all waiting to poll.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    const char ask[] = "\033[c";
    bool sixel = false;
    if (write(STDOUT_FILENO, ask, sizeof ask - 1) == static_cast<ssize_t>(sizeof ask - 1)) {
        std::string answer;
        pollfd in{STDIN_FILENO, POLLIN, 0};
        // The timeout restarts with each poll, so a reply in pieces may take longer in total. A
        // partial reply without its 'c' counts as no sixel.
        while (!answer_complete(answer) && poll(&in, 1, timeout_ms) > 0) {
            char buffer[64];
            ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            answer.append(buffer, static_cast<std::size_t>(n));
        }
        sixel = attributes_list_sixel(answer);
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return sixel;
}

void cell_size(int& width, int& height)
{
    winsize ws{};
    width = 0;
    height = 0;
    // Both sizes stay 0 when the terminal reports no pixel width. Division rounds down: 805 pixels
    // over 80 columns give 10.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 && ws.ws_xpixel > 0) {
        width = ws.ws_xpixel / ws.ws_col;
        height = ws.ws_ypixel / ws.ws_row;
    }
}

}  // namespace machine::terminal
