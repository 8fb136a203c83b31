// Refusals a mode makes are seen only by a user the mode refuses, and root is refused by
// none: such checks run in a child that is an ordinary user.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs `check` in a child process, as an ordinary user when the test runs as root; its
// exit status: 0 when `check` held, 3 when the child could not become that user.
template <typename Check> int as_ordinary_user(Check check)
{
    pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(3);
        }
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
