#include "host/web/web_server.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <microhttpd.h>
#include <string_view>
#include <unistd.h>

#include "host/web/jpeg_encoder.hpp"
#include "host/web/page.hpp"
#include "host/web/picture_feed.hpp"
#include "host/web/picture_stream.hpp"
#include "host/web/png_snapshot.hpp"
#include "machine/worker_thread.hpp"

namespace host::web {
namespace {

constexpr const char* kBoundary = "framegrabpicture";
// A watcher whose picture does not change (frozen) is sent it again this often: a client
// that went away is found out when the write fails, and proxies see a live connection.
constexpr std::chrono::milliseconds kResend{2000};
// libmicrohttpd's thread for each connection: what answering needs, not the default 8 MiB.
constexpr std::size_t kThreadStack = std::size_t{512} * 1024;
// What a watcher's thread hands the library at a time: a whole JPEG of the card's frame
// as a rule, so that each picture goes out in one write.
constexpr std::size_t kStreamBlock = std::size_t{128} * 1024;

}  // namespace

struct WebServer::Inside {
    Inside(ServerSetup setup_in, JpegEncoder encoder)
        : setup(std::move(setup_in)),
          feed(setup.output != nullptr ? static_cast<const PictureFeed*>(&output_feed.emplace(*setup.output))
                                       : &mailbox),
          state(clock, setup.facts, setup.output != nullptr ? nullptr : &mailbox), snapshot(*feed),
          stream(*feed, std::move(encoder))
    {
    }

    ServerSetup setup;
    machine::SteadyClock clock;
    FrameMailbox mailbox;
    std::optional<OutputFeed> output_feed;
    const PictureFeed* feed;
    WebState state;
    PngSnapshot snapshot;
    PictureStream stream;
    std::atomic<int> watchers{0};
    MHD_Daemon* daemon = nullptr;
};

namespace {

using Inside = WebServer::Inside;

struct Response {
    MHD_Response* handle;
    Response(std::size_t size, const void* bytes, MHD_ResponseMemoryMode mode)
        : handle(MHD_create_response_from_buffer(size, const_cast<void*>(bytes), mode))
    {
    }
    explicit Response(MHD_Response* made) : handle(made) {}
    ~Response() { MHD_destroy_response(handle); }
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;

    Response& header(const char* name, const char* value)
    {
        if (handle != nullptr) {
            MHD_add_response_header(handle, name, value);
        }
        return *this;
    }
};

MHD_Result queue(MHD_Connection* connection, unsigned status, Response& response)
{
    if (response.handle == nullptr) {
        return MHD_NO;
    }
    // Nothing here is to be kept: every answer is of its moment.
    response.header(MHD_HTTP_HEADER_CACHE_CONTROL, "no-store")
        .header("X-Content-Type-Options", "nosniff")
        .header("Referrer-Policy", "no-referrer");
    return MHD_queue_response(connection, status, response.handle);
}

MHD_Result text(MHD_Connection* connection, unsigned status, std::string_view body)
{
    Response response(body.size(), body.data(), MHD_RESPMEM_MUST_COPY);
    response.header(MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=utf-8");
    return queue(connection, status, response);
}

bool authorised(const Inside& in, MHD_Connection* connection)
{
    if (!in.setup.token) {
        return true;
    }
    const AccessToken& token = *in.setup.token;
    // ?token=: what a browser's address bar, VLC and ffmpeg can all carry.
    if (const char* given = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "token");
        given != nullptr && token.matches(given)) {
        return true;
    }
    if (const char* header = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION)) {
        constexpr std::string_view kBearer = "Bearer ";
        if (std::string_view(header).starts_with(kBearer) &&
            token.matches(std::string_view(header).substr(kBearer.size()))) {
            return true;
        }
    }
    // Basic: the token as the password, with any user name, as a browser asks for it.
    char* password = nullptr;
    char* user = MHD_basic_auth_get_username_password(connection, &password);
    const bool matches = password != nullptr && token.matches(password);
    MHD_free(user);
    MHD_free(password);
    return matches;
}

// One watcher of /stream.mjpg: the part it is being sent and how far it has got. Every
// part is the stream's shared JPEG; a watcher holds only a reference to it.
struct Watcher {
    Inside& in;
    PictureStream::Part part;
    std::string head;
    std::size_t sent = 0;  // of head, JPEG and the closing CRLF

    std::size_t part_size() const { return head.size() + part.jpeg->size() + 2; }
};

ssize_t read_stream(void* cls, std::uint64_t /*pos*/, char* buf, std::size_t max)
{
    auto& w = *static_cast<Watcher*>(cls);
    if (!w.part.jpeg || w.sent == w.part_size()) {
        PictureStream::Part next;
        while (!next.jpeg) {
            next = w.in.stream.next(w.part.number, kResend);
            if (w.in.stream.stopped()) {
                return MHD_CONTENT_READER_END_OF_STREAM;
            }
        }
        w.part = std::move(next);
        w.head = std::string("--") + kBoundary +
                 "\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(w.part.jpeg->size()) + "\r\n\r\n";
        w.sent = 0;
    }
    std::size_t written = 0;
    const auto copy = [&](std::string_view from, std::size_t offset) {
        // `from` starts `offset` bytes into the part.
        if (w.sent < offset || w.sent >= offset + from.size() || written == max) {
            return;
        }
        const std::size_t n = std::min(from.size() - (w.sent - offset), max - written);
        std::memcpy(buf + written, from.data() + (w.sent - offset), n);
        written += n;
        w.sent += n;
    };
    const std::vector<std::uint8_t>& jpeg = *w.part.jpeg;
    copy(w.head, 0);
    copy(std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()), w.head.size());
    copy("\r\n", w.head.size() + jpeg.size());
    return static_cast<ssize_t>(written);
}

void watcher_gone(void* cls)
{
    auto* w = static_cast<Watcher*>(cls);
    w->in.watchers.fetch_sub(1);
    delete w;
}

MHD_Result answer_stream(Inside& in, MHD_Connection* connection)
{
    if (in.watchers.fetch_add(1) >= in.setup.limits.watchers) {
        in.watchers.fetch_sub(1);
        return text(connection, MHD_HTTP_SERVICE_UNAVAILABLE, "too many watchers: try again later\n");
    }
    auto* w = new Watcher{in, {}, {}, 0};
    Response response(MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, kStreamBlock, read_stream, w, watcher_gone));
    if (response.handle == nullptr) {
        watcher_gone(w);
        return MHD_NO;
    }
    const std::string type = std::string("multipart/x-mixed-replace; boundary=") + kBoundary;
    response.header(MHD_HTTP_HEADER_CONTENT_TYPE, type.c_str());
    // The stream ends with the connection, as MJPEG streams do: no chunked encoding around
    // the parts, which some watchers do not expect.
    MHD_set_response_options(response.handle, MHD_RF_HTTP_1_0_COMPATIBLE_STRICT, MHD_RO_END);
    return queue(connection, MHD_HTTP_OK, response);
}

MHD_Result answer_snapshot(Inside& in, MHD_Connection* connection)
{
    auto png = in.snapshot.take();
    if (!png) {
        return text(connection, MHD_HTTP_SERVICE_UNAVAILABLE, png.error().reason + "\n");
    }
    Response response((*png)->size(), (*png)->data(), MHD_RESPMEM_MUST_COPY);
    response.header(MHD_HTTP_HEADER_CONTENT_TYPE, "image/png");
    return queue(connection, MHD_HTTP_OK, response);
}

MHD_Result answer_state(Inside& in, MHD_Connection* connection)
{
    const std::string body = in.state.json(in.feed->now().signal);
    Response response(body.size(), body.data(), MHD_RESPMEM_MUST_COPY);
    response.header(MHD_HTTP_HEADER_CONTENT_TYPE, "application/json");
    return queue(connection, MHD_HTTP_OK, response);
}

MHD_Result answer_page(MHD_Connection* connection)
{
    const std::string_view page = index_page();
    Response response(page.size(), page.data(), MHD_RESPMEM_PERSISTENT);
    response.header(MHD_HTTP_HEADER_CONTENT_TYPE, "text/html; charset=utf-8")
        .header("Content-Security-Policy", "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                                           "img-src 'self'; connect-src 'self'; frame-ancestors 'none'");
    return queue(connection, MHD_HTTP_OK, response);
}

MHD_Result answer(void* cls, MHD_Connection* connection, const char* url, const char* method, const char* /*version*/,
                  const char* /*upload_data*/, std::size_t* /*upload_data_size*/, void** /*req_cls*/)
{
    auto& in = *static_cast<Inside*>(cls);
    // Read-only: nothing a request says changes the card, the settings or the files.
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0) {
        Response response(0, "", MHD_RESPMEM_PERSISTENT);
        response.header(MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
        return queue(connection, MHD_HTTP_METHOD_NOT_ALLOWED, response);
    }
    if (!authorised(in, connection)) {
        constexpr std::string_view kBody = "a token is needed: ?token=, or the token as the password\n";
        Response response(kBody.size(), kBody.data(), MHD_RESPMEM_PERSISTENT);
        response.header(MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=utf-8")
            .header(MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
        return MHD_queue_basic_auth_fail_response(connection, "framegrab", response.handle);
    }
    const std::string_view path = url;
    if (path == "/" || path == "/index.html") {
        return answer_page(connection);
    }
    if (path == "/stream.mjpg") {
        return answer_stream(in, connection);
    }
    if (path == "/snapshot.png") {
        return answer_snapshot(in, connection);
    }
    if (path == "/state.json") {
        return answer_state(in, connection);
    }
    return text(connection, MHD_HTTP_NOT_FOUND, "not found: / /stream.mjpg /snapshot.png /state.json\n");
}

// The library says nothing of its own: its words would land on the operator's screen.
void say_nothing(void* /*cls*/, const char* /*format*/, va_list /*args*/) {}

}  // namespace

base::Result<std::unique_ptr<WebServer>> WebServer::start(ServerSetup setup)
{
    if (!setup.where.is_loopback() && !setup.token) {
        return base::Failure{"--serve on " + setup.where.shown +
                             ": beyond loopback every request must carry a token: give --serve-token=FILE"};
    }
    auto encoder = JpegEncoder::open();
    if (!encoder) {
        return encoder.error();
    }
    auto listener = open_listener(setup.where);
    if (!listener) {
        return listener.error();
    }
    const bool v6 = setup.where.address.ss_family == AF_INET6;
    const ServerLimits limits = setup.limits;
    auto inside = std::make_unique<Inside>(std::move(setup), std::move(*encoder));
    const unsigned flags = static_cast<unsigned>(MHD_USE_THREAD_PER_CONNECTION) | MHD_USE_POLL_INTERNAL_THREAD |
                           (v6 ? static_cast<unsigned>(MHD_USE_IPv6) : 0U);
    {
        // The library's threads, and those they start, never take a signal from main.
        const machine::SignalsHeldBack held;
        inside->daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &answer, inside.get(), MHD_OPTION_LISTEN_SOCKET,
                                          *listener, MHD_OPTION_CONNECTION_LIMIT,
                                          static_cast<unsigned>(limits.connections), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
                                          limits.connection_memory, MHD_OPTION_CONNECTION_TIMEOUT, limits.idle_seconds,
                                          MHD_OPTION_THREAD_STACK_SIZE, kThreadStack, MHD_OPTION_STRICT_FOR_CLIENT, 1,
                                          MHD_OPTION_EXTERNAL_LOGGER, &say_nothing, nullptr, MHD_OPTION_END);
    }
    if (inside->daemon == nullptr) {
        ::close(*listener);
        return base::Failure{"cannot serve on " + inside->setup.where.shown + ": the HTTP server did not start"};
    }
    return std::unique_ptr<WebServer>(new WebServer(std::move(inside)));
}

WebServer::WebServer(std::unique_ptr<Inside> inside) : inside_(std::move(inside)) {}

WebServer::~WebServer()
{
    // The watchers waiting for a picture are let go first, so that the library's threads
    // can end.
    inside_->stream.stop();
    MHD_stop_daemon(inside_->daemon);
}

machine::WorkReport& WebServer::report()
{
    return inside_->state;
}

}  // namespace host::web
