/*
 * Asks the kernel for a window of x86 I/O ports, then forwards the bus's reads and writes to the
 * port instructions. open() has to succeed before in() or out() is used: on x86, touching a port
 * that was not granted raises a fault that by default ends the process. Elsewhere the same class
 * is built from stubs, and open() fails.
 */
#include "host/ports/host_ports.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "text/format.hpp"
#include "text/translate.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

namespace host {
namespace {

class LinuxPortIo final : public PortIo {
public:
#if defined(__x86_64__) || defined(__i386__)
    int ioperm(unsigned long from, unsigned long count, int on) override
    {
        return ::ioperm(from, count, on);
    }
    std::uint8_t inb(std::uint16_t port) override
    {
        return ::inb(port);
    }
    void outb(std::uint8_t value, std::uint16_t port) override
    {
        ::outb(value, port);
    }
#else
    int ioperm(unsigned long, unsigned long, int) override
    {
        // open() chooses its advice by this code: ENOSYS leads to the message about a system
        // without port access.
        errno = ENOSYS;
        return -1;
    }
    std::uint8_t inb(std::uint16_t) override
    {
        return kEmptyBusByte;
    }
    void outb(std::uint8_t, std::uint16_t) override {}
#endif
};

}  // namespace

std::unique_ptr<PortIo> make_linux_port_io()
{
    return std::make_unique<LinuxPortIo>();
}

bool HostPorts::open(std::string& error)
{
    if (io_->ioperm(kFirst, kCount, 1) == 0) {
        return true;
    }
    // Kept at once, since the formatting calls below may change errno.
    int code = errno;
    char window[64];
    // The end shown is the last port included: 0x300 + 0x20 - 1 gives "0x300-0x31F".
    std::snprintf(window, sizeof window, "0x%03X-0x%03X", kFirst, kFirst + kCount - 1);
    error = text::format(text::tr("no access to the card's I/O ports %s: %s"), {window, std::strerror(code)});
    if (code == EPERM || code == EACCES) {
        error += text::tr("; run framegrab as root, or give it the capability: sudo setcap cap_sys_rawio+ep framegrab");
    } else if (code == ENOSYS) {
        error += text::tr("; this system has no I/O port access (x86 Linux with root or CAP_SYS_RAWIO is needed)");
    } else {
        error += text::tr("; root or CAP_SYS_RAWIO on x86 Linux is needed");
    }
    return false;
}

void HostPorts::attach(machine::PortBus& bus)
{
    bus.claim(kFirst, kCount, *this);
}

}  // namespace host
