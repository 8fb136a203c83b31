/*
 * Turns the --serve argument into a socket address and opens a listening socket on it.
 * parse_listen_address() splits host from port, has parse_port() check the number, and fills
 * family, port, length and printable form together. open_listener() relies on those fields and
 * uses the printable form in its error messages. is_loopback() looks only at the stored address,
 * so it can be asked before any socket exists.
 */
#include "host/web/listen_address.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <unistd.h>

namespace host::web {
namespace {

constexpr std::string_view kSyntax = "--serve needs [ADDRESS:]PORT: 8080, 192.0.2.1:8080 or [::1]:8080";

bool parse_port(std::string_view text, std::uint16_t& port)
{
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing text such as "80a"; a number too large for `value`, such as
    // 99999999999, is caught by `ec`, and 70000 by the range. `port` is left untouched on failure.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) {
        return false;
    }
    port = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

bool ListenAddress::is_loopback() const
{
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
    }
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
        return v6.sin6_addr.s6_addr[12] == 127;
    }
    return IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr);
}

base::Result<ListenAddress> parse_listen_address(std::string_view text)
{
    std::string_view host = "127.0.0.1";
    std::string_view port_text = text;
    bool bracketed = false;
    // The last colon separates the port, since an IPv6 address has colons of its own: "[::1]:8080"
    // gives "[::1]" and "8080". Without brackets "::1" gives host ":" and port 1, and is refused
    // below as no IPv4 address.
    if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        host = text.substr(0, colon);
        port_text = text.substr(colon + 1);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
            host = host.substr(1, host.size() - 2);
            bracketed = true;
        }
    }
    std::uint16_t port = 0;
    if (!parse_port(port_text, port)) {
        return base::Failure{std::string(kSyntax)};
    }
    const std::string name = host == "localhost" ? "127.0.0.1" : std::string(host);
    ListenAddress out;
    auto& v4 = reinterpret_cast<sockaddr_in&>(out.address);
    auto& v6 = reinterpret_cast<sockaddr_in6&>(out.address);
    if (!bracketed && inet_pton(AF_INET, name.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        out.length = sizeof v4;
        out.shown = name + ":" + std::to_string(port);
    } else if (bracketed && inet_pton(AF_INET6, name.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        out.length = sizeof v6;
        out.shown = "[" + name + "]:" + std::to_string(port);
    } else {
        return base::Failure{"--serve: " + std::string(host) +
                             " is not an address to listen on (an IPv4 address, [an IPv6 one] or localhost)"};
    }
    return out;
}

base::Result<int> open_listener(const ListenAddress& where)
{
    const int fd = ::socket(where.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        const int error = errno;
        return base::Failure{"cannot serve on " + where.shown + ": " + std::strerror(error), error};
    }
    const int yes = 1;
    // A restarted program gets its port back at once, not after the old connections' TIME_WAIT.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // Keeps an IPv6 listener from taking IPv4 connections as well, whatever the system's default.
    // Like SO_REUSEADDR, it has to be set before bind.
    if (where.address.ss_family == AF_INET6) {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
    }
    constexpr int kBacklog = 64;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&where.address), where.length) != 0 ||
        ::listen(fd, kBacklog) != 0) {
        // Copied first, because close may change errno.
        const int error = errno;
        ::close(fd);
        return base::Failure{"cannot serve on " + where.shown + ": " + std::strerror(error), error};
    }
    // The caller owns the descriptor from here and has to close it.
    return fd;
}

}  // namespace host::web
