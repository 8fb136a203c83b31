// Giving up privileges once the I/O ports are granted: root, to the user behind sudo or
// to the real user of a set-user-ID binary, and every capability (root's, or the
// CAP_SYS_RAWIO a file capability gave). The system calls are behind an interface for tests.
#pragma once

#include <string>
#include <sys/types.h>

namespace host {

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
    // Empties the capability bounding set (needs CAP_SETPCAP: EPERM without it).
    virtual int drop_bounding_set() = 0;
    virtual int clear_ambient_set() = 0;
    // Empties the permitted, effective and inheritable sets.
    virtual int clear_capability_sets() = 0;
    // No program started from here on gains privileges (no_new_privs).
    virtual int forbid_new_privileges() = 0;
};

Credentials& process_credentials();

// Gives up root, when running as root, and every capability; afterwards the process can
// take back neither. False with `error` when something could not be given up.
bool drop_root(Credentials& creds, std::string& error);

}  // namespace host
