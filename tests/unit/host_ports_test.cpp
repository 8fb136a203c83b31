// The real card's backend, through a stand-in for the system calls, and giving up root.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <map>

#include "host/ports/host_ports.hpp"
#include "host/ports/privileges.hpp"

namespace {

class FakePortIo final : public host::PortIo {
public:
    explicit FakePortIo(int fail_with = 0) : fail_with_(fail_with) {}
    // Behaves like the system call, with -1 and the reason in errno, and notes the request even
    // when it refuses it.
    int ioperm(unsigned long from, unsigned long count, int on) override
    {
        granted = {from, count, on};
        if (fail_with_ != 0) {
            errno = fail_with_;
            return -1;
        }
        return 0;
    }
    // Reading a port that has no entry creates one holding 0. A read therefore leaves a trace in
    // the map, which the test of the window's bounds relies on.
    std::uint8_t inb(std::uint16_t port) override { return ports[port]; }
    void outb(std::uint8_t value, std::uint16_t port) override { ports[port] = value; }

    struct {
        unsigned long from = 0, count = 0;
        int on = 0;
    } granted;
    std::map<std::uint16_t, std::uint8_t> ports;

private:
    int fail_with_;
};

TEST(HostPorts, TakesTheWholeWindowOfBaseAddressesAndOnlyThat)
{
    auto io = std::make_unique<FakePortIo>();
    // The backend takes ownership of the fake, so this plain pointer is good only as long as host
    // lives.
    FakePortIo* fake = io.get();
    host::HostPorts host(std::move(io));
    std::string error;
    ASSERT_TRUE(host.open(error)) << error;
    EXPECT_EQ(fake->granted.from, 0x300u);
    // 0x20 ports from 0x300 on make 0x31F the last one granted.
    EXPECT_EQ(fake->granted.count, 0x20u);
    EXPECT_EQ(fake->granted.on, 1);

    machine::PortBus bus;
    host.attach(bus);
    fake->ports[0x31D] = 0x12;
    EXPECT_EQ(bus.in(0x31D), 0x12);
    bus.out(0x302, 0xC0);
    EXPECT_EQ(fake->ports[0x302], 0xC0);
    // Outside the grant: an empty bus, never the instruction (which would fault).
    bus.out(0x320, 0x40);
    EXPECT_EQ(bus.in(0x2FF), 0xFF);
    EXPECT_EQ(fake->ports.count(0x320), 0u);
    // No entry means that inb was not called for this port, as the call itself would have made
    // one; the 0xFF came from the bus.
    EXPECT_EQ(fake->ports.count(0x2FF), 0u);
}

TEST(HostPorts, RefusalSaysWhyAndHowToGetAccess)
{
    struct Case {
        int error;
        const char* says;
    };
    for (Case c : {Case{EPERM, "cap_sys_rawio"}, Case{ENOSYS, "CAP_SYS_RAWIO"}, Case{EINVAL, "root"}}) {
        host::HostPorts host(std::make_unique<FakePortIo>(c.error));
        std::string error;
        EXPECT_FALSE(host.open(error));
        EXPECT_NE(error.find("0x300-0x31F"), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(c.error)), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // The whole explanation has to fit on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

// Records every change in order; each step can be made to fail, and the bounding set
// can be out of reach (no CAP_SETPCAP, as with a file capability of CAP_SYS_RAWIO alone).
class FakeCredentials final : public host::Credentials {
public:
    // The defaults describe a process started by root; a test sets only what differs, such as the
    // real user alone for a set-uid binary.
    uid_t uid_ = 0, euid_ = 0;
    gid_t gid_ = 0;
    std::map<std::string, std::string> environment;
    std::vector<std::string> calls;
    std::string refused;  // the step that fails with EPERM: "groups", "gid", "uid", "ambient", ...
    bool has_setpcap = true;

    uid_t uid() const override { return uid_; }
    uid_t euid() const override { return euid_; }
    gid_t gid() const override { return gid_; }
    // Null for a variable that is not set, as getenv gives. Otherwise the pointer leads into the
    // map and lasts until that entry changes.
    const char* env(const char* name) const override
    {
        auto it = environment.find(name);
        return it == environment.end() ? nullptr : it->second.c_str();
    }
    int set_groups_to(gid_t gid) override { return record("groups=" + std::to_string(gid)); }
    int set_gid(gid_t gid) override { return record("gid=" + std::to_string(gid)); }
    // A success changes the real and the effective user together, as setuid does for root, so
    // later questions see the new user. A refused return to root leaves no entry in calls.
    int set_uid(uid_t uid) override
    {
        // Once given up, root cannot be taken back.
        if (uid == 0 && euid_ != 0) {
            errno = EPERM;
            return -1;
        }
        int r = record("uid=" + std::to_string(uid));
        if (r == 0) {
            uid_ = euid_ = uid;
        }
        return r;
    }
    int drop_bounding_set() override
    {
        // Refused before it is recorded, so the expected lists for such a process hold no
        // "bounding".
        if (!has_setpcap) {
            errno = EPERM;
            return -1;
        }
        return record("bounding");
    }
    int clear_ambient_set() override { return record("ambient"); }
    int clear_capability_sets() override { return record("capabilities"); }
    int forbid_new_privileges() override { return record("no_new_privs"); }

private:
    int record(const std::string& call)
    {
        // The refused step is matched as a prefix, so "gid" stops "gid=100" whatever the number.
        // An empty string is a prefix of every call, hence the check before it. A step that fails
        // is not recorded.
        if (!refused.empty() && call.rfind(refused, 0) == 0) {
            errno = EPERM;
            return -1;
        }
        calls.push_back(call);
        return 0;
    }
};

using Calls = std::vector<std::string>;

TEST(DropRoot, BecomesTheUserBehindSudoAndKeepsNoCapability)
{
    FakeCredentials creds;
    creds.environment = {{"SUDO_UID", "1000"}, {"SUDO_GID", "100"}};
    std::string error;
    ASSERT_TRUE(host::drop_root(creds, error)) << error;
    // The bounding set while CAP_SETPCAP is still there; groups before the group before the user.
    EXPECT_EQ(creds.calls, (Calls{"bounding", "groups=100", "gid=100", "uid=1000", "ambient", "capabilities"}));
}

TEST(DropRoot, ASetUidBinaryBecomesItsRealUser)
{
    FakeCredentials creds;
    // Only the real user changes and the effective one stays 0, which is what a set-uid root
    // binary sees. With no sudo variables set, the real ids are the ones to become.
    creds.uid_ = 1001;
    creds.gid_ = 1001;
    std::string error;
    ASSERT_TRUE(host::drop_root(creds, error)) << error;
    EXPECT_EQ(creds.calls, (Calls{"bounding", "groups=1001", "gid=1001", "uid=1001", "ambient", "capabilities"}));
}

TEST(DropRoot, AFileCapabilityIsGivenUpWithoutChangingUser)
{
    FakeCredentials rawio_only;  // setcap cap_sys_rawio+ep: the bounding set is out of reach
    rawio_only.uid_ = rawio_only.euid_ = 1000;
    rawio_only.has_setpcap = false;
    FakeCredentials with_setpcap;  // setcap cap_sys_rawio,cap_setpcap+ep
    with_setpcap.uid_ = with_setpcap.euid_ = 1000;
    std::string error;
    ASSERT_TRUE(host::drop_root(rawio_only, error)) << error;
    // When the bounding set cannot be dropped, forbidding new privileges takes its place, and
    // comes first. No user or group step appears, as the process is not root.
    EXPECT_EQ(rawio_only.calls, (Calls{"no_new_privs", "ambient", "capabilities"}));
    ASSERT_TRUE(host::drop_root(with_setpcap, error)) << error;
    EXPECT_EQ(with_setpcap.calls, (Calls{"bounding", "ambient", "capabilities"}));
}

TEST(DropRoot, RootWithoutSudoStaysRootWithoutCapabilities)
{
    FakeCredentials root;
    // A value that is no number names no user, so the group and user steps are left out and the
    // call still succeeds.
    root.environment = {{"SUDO_UID", "junk"}};
    std::string error;
    EXPECT_TRUE(host::drop_root(root, error)) << error;
    EXPECT_EQ(root.calls, (Calls{"bounding", "ambient", "capabilities"}));
}

TEST(DropRoot, EveryFailureIsReportedAndStopsThere)
{
    struct Case {
        const char* refused;
        const char* message;
        // False only for no_new_privs, a step that is reached just when the bounding set is out of
        // reach.
        bool has_setpcap;
    };
    const Case cases[] = {
        {"groups", "cannot give up root", true},
        {"gid", "cannot give up root", true},
        {"uid", "cannot give up root", true},
        {"ambient", "cannot drop the ambient capabilities", true},
        {"capabilities", "cannot drop the capabilities", true},
        {"no_new_privs", "cannot forbid new privileges", false},
    };
    for (const Case& c : cases) {
        FakeCredentials creds;
        // With a user to become, the groups, gid and uid steps are reached and can be made to
        // fail.
        creds.environment = {{"SUDO_UID", "1000"}, {"SUDO_GID", "100"}};
        creds.refused = c.refused;
        creds.has_setpcap = c.has_setpcap;
        std::string error;
        EXPECT_FALSE(host::drop_root(creds, error)) << c.refused;
        // The message must begin with the step that failed; the system's reason may come anywhere
        // in it.
        EXPECT_EQ(error.rfind(c.message, 0), 0U) << c.refused << ": " << error;
        EXPECT_NE(error.find("Operation not permitted"), std::string::npos) << error;
        // Nothing after the failed step: the capabilities are cleared last of all.
        EXPECT_EQ(std::count(creds.calls.begin(), creds.calls.end(), "capabilities"), 0) << c.refused;
    }
}

}  // namespace
