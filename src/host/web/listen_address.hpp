// Where the web server listens: --serve's [ADDRESS:]PORT, whether that address is the
// machine's own loopback, and the socket bound to it.
#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <sys/socket.h>

#include "base/result.hpp"

namespace host::web {

struct ListenAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
    std::string shown;  // "127.0.0.1:8080", "[::1]:8080"

    // 127.0.0.0/8 and ::1 (also as ::ffff:127.x.y.z): nothing but this machine reaches it.
    bool is_loopback() const;
};

// PORT alone is 127.0.0.1:PORT; ADDRESS is an IPv4 address, an IPv6 one in brackets, or
// localhost. No name is looked up: what is listened on is exactly what was typed.
base::Result<ListenAddress> parse_listen_address(std::string_view text);

// A listening socket on the address, close-on-exec, with its reason when it cannot be had
// (a port in use, an address the machine does not have).
base::Result<int> open_listener(const ListenAddress& where);

}  // namespace host::web
