#include "host/ports/privileges.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "text/translate.hpp"

namespace host {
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

    int drop_bounding_set() override
    {
        // Reading a capability past the kernel's last one fails: that ends the walk.
        for (unsigned long cap = 0; ::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) >= 0; ++cap) {
            if (::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) == 1 && ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) {
                return -1;
            }
        }
        return 0;
    }

    int clear_ambient_set() override
    {
        if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) == 0 || errno == EINVAL) {
            return 0;  // EINVAL: a kernel without ambient capabilities has none to clear
        }
        return -1;
    }

    int clear_capability_sets() override
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        return static_cast<int>(::syscall(SYS_capset, &header, data));
    }

    int forbid_new_privileges() override { return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0); }
};

bool parse_id(const char* text, unsigned long& id)
{
    if (text == nullptr || *text == '\0') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    id = std::strtoul(text, &end, 10);
    return errno == 0 && *end == '\0' && id > 0;
}

bool fail(std::string& error, std::string_view what)
{
    error = std::string(what) + ": " + std::strerror(errno);
    return false;
}

// Root becomes the user behind sudo, a set-user-ID binary its real user; root itself,
// not through sudo, stays root (without capabilities).
bool give_up_root(Credentials& creds, std::string& error)
{
    if (creds.euid() != 0 && creds.uid() != 0) {
        return true;
    }
    uid_t uid = creds.uid();
    gid_t gid = creds.gid();
    if (uid == 0) {
        unsigned long sudo_uid = 0;
        unsigned long sudo_gid = 0;
        if (!parse_id(creds.env("SUDO_UID"), sudo_uid) || !parse_id(creds.env("SUDO_GID"), sudo_gid)) {
            return true;  // there is nobody to become
        }
        uid = static_cast<uid_t>(sudo_uid);
        gid = static_cast<gid_t>(sudo_gid);
    }
    // Groups first, then the group, then the user: after set_uid nothing else is allowed.
    if (creds.set_groups_to(gid) != 0 || creds.set_gid(gid) != 0 || creds.set_uid(uid) != 0) {
        return fail(error, text::tr("cannot give up root"));
    }
    if (creds.set_uid(0) == 0) {
        error = text::tr("cannot give up root: root could be taken back");
        return false;
    }
    return true;
}

}  // namespace

Credentials& process_credentials()
{
    static ProcessCredentials creds;
    return creds;
}

bool drop_root(Credentials& creds, std::string& error)
{
    // The bounding set first: emptying it needs CAP_SETPCAP, which giving up root takes
    // away. A file capability of CAP_SYS_RAWIO alone cannot empty it; then no program
    // started later may gain a privilege, which is what an empty bounding set protects.
    if (creds.drop_bounding_set() != 0) {
        if (errno != EPERM) {
            return fail(error, text::tr("cannot drop the capability bounding set"));
        }
        if (creds.forbid_new_privileges() != 0) {
            return fail(error, text::tr("cannot forbid new privileges"));
        }
    }
    if (!give_up_root(creds, error)) {
        return false;
    }
    if (creds.clear_ambient_set() != 0) {
        return fail(error, text::tr("cannot drop the ambient capabilities"));
    }
    if (creds.clear_capability_sets() != 0) {
        return fail(error, text::tr("cannot drop the capabilities"));
    }
    return true;
}

}  // namespace host
