// Runs a program with the I/O port access it asks for, on a simulated bus: under ptrace
// and a seccomp filter, ioperm answers 0, and each IN or OUT instruction the program
// then faults on (it has no real permission) is served by the bus and stepped over.
#pragma once

#include <optional>
#include <sys/types.h>

#include "machine/bus/port_bus.hpp"

namespace isa_harness {

// Whom the program runs as, when not as the harness's own user: the harness then has to
// be root, and the program may still gain file capabilities at exec.
struct RunAs {
    uid_t uid;
    gid_t gid;
};

// Runs argv[0] with argv (null-terminated) and returns its wait status; -1 with errno
// when it could not be started.
int run_trapped(char* const argv[], std::optional<RunAs> run_as, machine::PortBus& bus);

}  // namespace isa_harness
