#include "host/terminal/session/hang_up_watch.hpp"

#include <csignal>
#include <initializer_list>
#include <poll.h>
#include <unistd.h>

namespace host::terminal {

// A terminal that hangs up sends SIGHUP only to its session's leader, and not to a program
// started by setsid or under a shell that ignores SIGHUP: without it the program would read
// end of input for ever. The hang-up ends the run as that signal does.
void wait_for_stop_or_hang_up(int stop_fd, int terminal_fd)
{
    pollfd watched[3] = {{stop_fd, POLLIN, 0}, {STDIN_FILENO, 0, 0}, {terminal_fd, 0, 0}};
    for (;;) {
        if (::poll(watched, 3, -1) < 0) {
            continue;
        }
        for (pollfd* terminal : {&watched[1], &watched[2]}) {
            if ((terminal->revents & POLLNVAL) != 0) {
                terminal->fd = -1;  // not open: nothing to watch there
            }
        }
        char byte = 0;
        if ((watched[0].revents & POLLIN) != 0 && ::read(stop_fd, &byte, 1) == 1) {
            return;
        }
        if (((watched[1].revents | watched[2].revents) & (POLLHUP | POLLERR)) != 0) {
            ::kill(::getpid(), SIGHUP);  // the handler wakes this thread through the pipe
            while (::read(stop_fd, &byte, 1) != 1) {
            }
            return;
        }
    }
}

}  // namespace host::terminal
