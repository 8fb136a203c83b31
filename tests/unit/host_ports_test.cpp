// The real card's backend, through a stand-in for the system calls, and giving up root.
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <map>

#include "machine/card/host_ports.hpp"
#include "machine/card/privileges.hpp"

namespace {

class FakePortIo final : public machine::PortIo {
public:
    explicit FakePortIo(int fail_with = 0) : fail_with_(fail_with) {}
    int ioperm(unsigned long from, unsigned long count, int on) override
    {
        granted = {from, count, on};
        if (fail_with_ != 0) {
            errno = fail_with_;
            return -1;
        }
        return 0;
    }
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
    FakePortIo* fake = io.get();
    machine::HostPorts host(std::move(io));
    std::string error;
    ASSERT_TRUE(host.open(error)) << error;
    EXPECT_EQ(fake->granted.from, 0x300u);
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
    EXPECT_EQ(fake->ports.count(0x2FF), 0u);
}

TEST(HostPorts, RefusalSaysWhyAndHowToGetAccess)
{
    struct Case {
        int error;
        const char* says;
    };
    for (Case c : {Case{EPERM, "cap_sys_rawio"}, Case{ENOSYS, "CAP_SYS_RAWIO"}, Case{EINVAL, "root"}}) {
        machine::HostPorts host(std::make_unique<FakePortIo>(c.error));
        std::string error;
        EXPECT_FALSE(host.open(error));
        EXPECT_NE(error.find("0x300-0x31F"), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(c.error)), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

class FakeCredentials final : public machine::Credentials {
public:
    uid_t uid_ = 0, euid_ = 0;
    gid_t gid_ = 0;
    std::map<std::string, std::string> environment;
    std::vector<std::string> calls;
    bool refuse = false;

    uid_t uid() const override { return uid_; }
    uid_t euid() const override { return euid_; }
    gid_t gid() const override { return gid_; }
    const char* env(const char* name) const override
    {
        auto it = environment.find(name);
        return it == environment.end() ? nullptr : it->second.c_str();
    }
    int set_groups_to(gid_t gid) override { return record("groups", gid); }
    int set_gid(gid_t gid) override { return record("gid", gid); }
    int set_uid(uid_t uid) override
    {
        // Once given up, root cannot be taken back.
        if (uid == 0 && euid_ != 0) {
            errno = EPERM;
            return -1;
        }
        int r = record("uid", uid);
        if (r == 0) {
            uid_ = euid_ = uid;
        }
        return r;
    }

private:
    int record(const char* what, unsigned id)
    {
        if (refuse) {
            errno = EPERM;
            return -1;
        }
        calls.push_back(std::string(what) + "=" + std::to_string(id));
        return 0;
    }
};

TEST(DropRoot, BecomesTheUserBehindSudoGroupsFirst)
{
    FakeCredentials creds;
    creds.environment = {{"SUDO_UID", "1000"}, {"SUDO_GID", "100"}};
    std::string error;
    ASSERT_TRUE(machine::drop_root(creds, error)) << error;
    EXPECT_EQ(creds.calls, (std::vector<std::string>{"groups=100", "gid=100", "uid=1000"}));
}

TEST(DropRoot, ASetUidBinaryBecomesItsRealUser)
{
    FakeCredentials creds;
    creds.uid_ = 1001;
    creds.gid_ = 1001;
    std::string error;
    ASSERT_TRUE(machine::drop_root(creds, error)) << error;
    EXPECT_EQ(creds.calls, (std::vector<std::string>{"groups=1001", "gid=1001", "uid=1001"}));
}

TEST(DropRoot, NothingToDoForAnOrdinaryUserOrRootWithoutSudo)
{
    FakeCredentials user;
    user.uid_ = user.euid_ = 1000;
    FakeCredentials root;
    root.environment = {{"SUDO_UID", "junk"}};
    std::string error;
    EXPECT_TRUE(machine::drop_root(user, error));
    EXPECT_TRUE(machine::drop_root(root, error));
    EXPECT_TRUE(user.calls.empty());
    EXPECT_TRUE(root.calls.empty());
}

TEST(DropRoot, AFailureIsReported)
{
    FakeCredentials creds;
    creds.environment = {{"SUDO_UID", "1000"}, {"SUDO_GID", "100"}};
    creds.refuse = true;
    std::string error;
    EXPECT_FALSE(machine::drop_root(creds, error));
    EXPECT_NE(error.find("cannot give up root"), std::string::npos);
}

}  // namespace
