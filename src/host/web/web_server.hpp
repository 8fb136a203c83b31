// host/web: the live picture and the program's state over HTTP, for a rig watched from
// another room. The server, on libmicrohttpd's threads: /, /stream.mjpg, /snapshot.png and
// /state.json, read-only, loopback unless a token guards it.
#pragma once

#include <memory>
#include <optional>

#include "base/result.hpp"
#include "host/web/access_token.hpp"
#include "host/web/listen_address.hpp"
#include "host/web/web_state.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/video_output.hpp"
#include "machine/work_report.hpp"

namespace host::web {

// Past these, a request is refused or a connection closed: what hostile or broken clients
// can take is bounded, whatever they send.
struct ServerLimits {
    int watchers = 64;                                       // /stream.mjpg at once; 503 past it
    int connections = 128;                                   // at once, of any kind; more wait to be accepted
    std::size_t connection_memory = std::size_t{32} * 1024;  // a request's line and headers; 414 or 431 past it
    unsigned idle_seconds = 10;                              // a connection that sends and takes nothing is closed
};

struct ServerSetup {
    ListenAddress where;
    std::optional<AccessToken> token;  // every request must carry it when set
    // Interactive, the card's video output; null for a headless capture, whose frames come
    // through report().
    const machine::VideoOutput* output = nullptr;
    RunFacts facts;
    ServerLimits limits;
};

class WebServer {
public:
    // Listening before it returns; the reason when it cannot. A listen beyond loopback
    // without a token is refused here too.
    static base::Result<std::unique_ptr<WebServer>> start(ServerSetup setup);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // What the commands (or the headless capture) tell the server.
    machine::WorkReport& report();

    struct Inside;

private:
    explicit WebServer(std::unique_ptr<Inside> inside);
    std::unique_ptr<Inside> inside_;
};

}  // namespace host::web
