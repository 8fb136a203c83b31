/*
 * Moves the process from root to an ordinary user and checks that root cannot be regained.
 * drop_root picks the target ids, applies them through the Credentials interface in a fixed order,
 * then tries to become root again.
 */
#include "machine/card/privileges.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <unistd.h>

namespace machine {
namespace {

class ProcessCredentials final : public Credentials {
public:
    uid_t uid() const override { return ::getuid(); }
    uid_t euid() const override { return ::geteuid(); }
    gid_t gid() const override { return ::getgid(); }
    const char* env(const char* name) const override { return std::getenv(name); }
    int set_groups_to(gid_t gid) override { return ::setgroups(1, &gid); }
    int set_gid(gid_t gid) override { return ::setresgid(gid, gid, gid); }
    int set_uid(uid_t uid) override { return ::setresuid(uid, uid, uid); }
};

bool parse_id(const char* text, unsigned long& id)
{
    if (text == nullptr || *text == '\0') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    id = std::strtoul(text, &end, 10);
    // The whole text must be a decimal number above zero: "1000" passes, "12a" fails at the
    // letter, and so does "0", which would name root again.
    return errno == 0 && *end == '\0' && id > 0;
}

}  // namespace

Credentials& process_credentials()
{
    static ProcessCredentials creds;
    return creds;
}

bool drop_root(Credentials& creds, std::string& error)
{
    // Either id being 0 counts: a set-user-ID binary run by user 1000 has uid 1000 and euid 0, and
    // goes on with 1000 as its target.
    if (creds.euid() != 0 && creds.uid() != 0) {
        return true;
    }
    uid_t uid = creds.uid();
    gid_t gid = creds.gid();
    if (uid == 0) {
        unsigned long sudo_uid = 0;
        unsigned long sudo_gid = 0;
        if (!parse_id(creds.env("SUDO_UID"), sudo_uid) || !parse_id(creds.env("SUDO_GID"), sudo_gid)) {
            return true;  // root itself, not through sudo: there is nobody to become
        }
        uid = static_cast<uid_t>(sudo_uid);
        gid = static_cast<gid_t>(sudo_gid);
    }
    // Groups first, then the group, then the user: after set_uid nothing else is allowed.
    if (creds.set_groups_to(gid) != 0 || creds.set_gid(gid) != 0 || creds.set_uid(uid) != 0) {
        error = std::string("cannot give up root: ") + std::strerror(errno);
        return false;
    }
    // This call is meant to fail: set_uid replaced the real, effective and saved ids, so success
    // means root is still within reach.
    if (creds.set_uid(0) == 0) {
        error = "cannot give up root: root could be taken back";
        return false;
    }
    return true;
}

}  // namespace machine
