#include "host/terminal/pictures/picture_form_detection.hpp"

#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace host::terminal {

std::optional<PictureForm> form_from_environment()
{
    const char* term = std::getenv("TERM");
    if (std::getenv("KITTY_WINDOW_ID") != nullptr || (term != nullptr && std::strstr(term, "kitty") != nullptr)) {
        return PictureForm::kitty;
    }
    return std::nullopt;
}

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

// Where a whole answer lies in what was read: its introducer and, after it, the final 'c'.
bool find_answer(const std::string& read, std::size_t& start, std::size_t& end)
{
    start = read.find("\033[?");
    if (start == std::string::npos) {
        return false;
    }
    end = read.find('c', start);
    return end != std::string::npos;
}

}  // namespace

std::string typed_around_answer(const std::string& read)
{
    std::size_t start = 0;
    std::size_t end = 0;
    if (!find_answer(read, start, end)) {
        return read;  // no whole answer: an unfinished one is the key decoder's to swallow
    }
    return read.substr(0, start) + read.substr(end + 1);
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
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    const char ask[] = "\033[c";
    bool sixel = false;
    if (write(STDOUT_FILENO, ask, sizeof ask - 1) == static_cast<ssize_t>(sizeof ask - 1)) {
        std::string read_so_far;
        std::size_t start = 0;
        std::size_t end = 0;
        pollfd in{STDIN_FILENO, POLLIN, 0};
        // Keys typed meanwhile come before the answer, or after it in the same read.
        while (!find_answer(read_so_far, start, end) && poll(&in, 1, timeout_ms) > 0) {
            char buffer[64];
            ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            read_so_far.append(buffer, static_cast<std::size_t>(n));
        }
        sixel = attributes_list_sixel(read_so_far);
        typed_ahead = typed_around_answer(read_so_far);
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return sixel;
}

void cell_size(int& width, int& height)
{
    winsize ws{};
    width = 0;
    height = 0;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 && ws.ws_xpixel > 0) {
        width = ws.ws_xpixel / ws.ws_col;
        height = ws.ws_ypixel / ws.ws_row;
    }
}

}  // namespace host::terminal
