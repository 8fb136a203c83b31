// Giving up root once the I/O ports are granted: to the user behind sudo, or to the real
// user of a set-user-ID binary. The system calls are behind an interface for tests.
#pragma once

#include <string>
#include <sys/types.h>

namespace machine {

class Credentials {
public:
    virtual ~Credentials() = default;
    virtual uid_t uid() const = 0;
    virtual uid_t euid() const = 0;
    virtual gid_t gid() const = 0;
    virtual const char* env(const char* name) const = 0;
    // 0 or -1 with errno, as the system calls.
    virtual int set_groups_to(gid_t gid) = 0;
    virtual int set_gid(gid_t gid) = 0;
    virtual int set_uid(uid_t uid) = 0;
};

Credentials& process_credentials();

// Nothing to do when not running as root. False with `error` when root could not be
// given up completely.
bool drop_root(Credentials& creds, std::string& error);

}  // namespace machine
