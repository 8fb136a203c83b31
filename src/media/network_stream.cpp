/*
 * Opens a live stream by URL and hands out its pictures, scaled to grey, no earlier than their
 * timestamps allow. NetworkStream::open first checks the scheme against a table of permitted
 * protocols, then lets Impl open the container and the decoder. After that each next() drains the
 * decoder, reads packets only when it runs dry, waits for the picture's time and converts it. The
 * caller's `stop` flag and a deadline renewed before each blocking step end the waits inside the
 * libraries, through one callback.
 */
#include "media/network_stream.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <thread>

#include "media/av_error.hpp"
#include "media/grey_scaler.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

namespace media {
namespace {

using Steady = std::chrono::steady_clock;

// Each scheme with the protocols it may use beneath it, and nothing else: a playlist
// behind a URL cannot reach files or other kinds of URL.
const std::map<std::string, const char*>& protocols_beneath()
{
    // A scheme without a row here is refused by stream_scheme_usable, which keeps the at() in
    // Impl::open from throwing. Keys are matched exactly, so an upper-case scheme is not found.
    static const std::map<std::string, const char*> table = {
        {"rtsp", "rtsp,rtp,udp,tcp"}, {"http", "http,tcp"}, {"https", "https,tls,tcp"}, {"udp", "udp"}, {"srt", "srt"},
    };
    return table;
}

// A timestamp further from the last one than this is a jump (a loop, a new stream), not
// a pause to wait out.
constexpr std::chrono::seconds kLargestGap{2};
// How often a wait for a picture's time looks at `stop`.
constexpr std::chrono::milliseconds kPaceStep{20};

}  // namespace

std::string url_scheme(const std::string& source)
{
    const std::size_t end = source.find("://");
    if (end == std::string::npos || end == 0 || std::isalpha(static_cast<unsigned char>(source[0])) == 0) {
        return {};
    }
    const bool plain = std::all_of(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(end), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
    });
    return plain ? source.substr(0, end) : std::string{};
}

bool stream_scheme_usable(const std::string& scheme)
{
    if (!protocols_beneath().contains(scheme)) {
        return false;
    }
    if (scheme == "rtsp") {
        return av_find_input_format("rtsp") != nullptr;  // a demuxer of its own, not a protocol
    }
    // FFmpeg keeps its place in `opaque` between calls and returns null after the last protocol.
    // The 0 asks for input protocols, so a build of FFmpeg without one of the table's protocols is
    // noticed here.
    void* opaque = nullptr;
    while (const char* name = avio_enum_protocols(&opaque, 0)) {
        if (scheme == name) {
            return true;
        }
    }
    return false;
}

struct NetworkStream::Impl {
    Impl(std::string u, int w, int h, const std::atomic<bool>& s) : url(std::move(u)), scaler(w, h), stop(s) {}
    // Also runs after an open that stopped halfway: each of these calls accepts a pointer that is
    // still null.
    ~Impl()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&container);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // The libraries' blocking calls look at this while they wait.
    static int interrupted(void* opaque)
    {
        const auto* self = static_cast<const Impl*>(opaque);
        return self->stop.load() || Steady::now() > self->deadline ? 1 : 0;
    }

    bool open(std::chrono::milliseconds timeout, std::string& error);
    Step next(std::span<std::uint8_t> out, std::chrono::milliseconds silence);
    bool wait_for_its_time(const AVFrame& picture);

    std::string url;
    GreyScaler scaler;
    // Held by reference, so the caller's flag must outlive this object.
    const std::atomic<bool>& stop;
    // Read by interrupted(), so it must be set before any call that may block.
    Steady::time_point deadline;
    AVFormatContext* container = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    // The wall-clock time that timestamp `pts_origin` stands for.
    bool paced = false;
    std::int64_t pts_origin = 0;
    Steady::time_point wall_origin;
    // Compared with the next timestamp to notice a step backwards or a jump ahead.
    std::int64_t last_pts = 0;
};

bool NetworkStream::Impl::open(std::chrono::milliseconds timeout, std::string& error)
{
    const std::string scheme = url_scheme(url);
    container = avformat_alloc_context();
    if (container == nullptr) {
        error = av_reason(AVERROR(ENOMEM));
        return false;
    }
    // The context is allocated by hand so that the callback is in place before avformat_open_input
    // starts to connect.
    container->interrupt_callback = {interrupted, this};
    deadline = Steady::now() + timeout;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", protocols_beneath().at(scheme), 0);
    if (scheme == "udp") {
        // A reader that falls behind loses packets, not the stream.
        av_dict_set(&options, "overrun_nonfatal", "1", 0);
    }
    // On failure this frees the container and nulls the pointer, so the destructor has nothing
    // left to close. Options it did not use stay in the dictionary, which is ours to free either
    // way.
    int code = avformat_open_input(&container, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (code >= 0) {
        code = avformat_find_stream_info(container, nullptr);
    }
    const bool timed_out = Steady::now() > deadline;
    if (code < 0) {
        // An interrupted call returns only a general error code, so the clock decides the wording.
        // Whole seconds are shown: 1500 ms reads as "1 s".
        error = timed_out ? "no stream within " + std::to_string(timeout.count() / 1000) + " s" : av_reason(code);
        return false;
    }
    const AVCodec* codec = nullptr;
    stream = av_find_best_stream(container, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0 || codec == nullptr) {
        error = stream == AVERROR_DECODER_NOT_FOUND ? "no decoder for its pictures" : "holds no picture";
        return false;
    }
    decoder = avcodec_alloc_context3(codec);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (decoder == nullptr || packet == nullptr || frame == nullptr) {
        error = av_reason(AVERROR(ENOMEM));
        return false;
    }
    code = avcodec_parameters_to_context(decoder, container->streams[stream]->codecpar);
    if (code >= 0) {
        decoder->thread_type = FF_THREAD_SLICE;  // frame threads would hold pictures back
        code = avcodec_open2(decoder, codec, nullptr);
    }
    if (code < 0) {
        error = av_reason(code);
        return false;
    }
    return true;
}

// Waits until the picture's timestamp, counted from the first one, has come; false when
// `stop` was set meanwhile.
bool NetworkStream::Impl::wait_for_its_time(const AVFrame& picture)
{
    const std::int64_t pts = picture.best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) {
        return !stop.load();
    }
    const AVRational base = container->streams[stream]->time_base;
    auto since_origin = [&](std::int64_t t) {
        return std::chrono::microseconds(av_rescale_q(t - pts_origin, base, AVRational{1, 1'000'000}));
    };
    const Steady::time_point now = Steady::now();
    // Starts the clock afresh, making this picture due at once, for the first picture, a step
    // back, a jump, or a picture already over 2 s late. With a time base of 1/90000, going from
    // 90000 to 360000 is a 3 s gap and restarts it; 90000 to 270000 is exactly 2 s and is waited
    // out. Less lateness keeps the origin, so pictures come without a wait until they catch up.
    if (!paced || pts < last_pts || since_origin(pts) - since_origin(last_pts) > kLargestGap ||
        wall_origin + since_origin(pts) < now - kLargestGap) {
        paced = true;
        pts_origin = pts;
        wall_origin = now;
    }
    last_pts = pts;
    const Steady::time_point due = wall_origin + since_origin(pts);
    while (Steady::now() < due) {
        if (stop.load()) {
            return false;
        }
        // Short sleeps keep `stop` noticed within about 20 ms. The difference may have turned
        // negative since the loop's test, and sleep_for then returns at once.
        std::this_thread::sleep_for(std::min<Steady::duration>(kPaceStep, due - Steady::now()));
    }
    return !stop.load();
}

// Gives `lost` for a set `stop` as well as for a stream that ended, so a caller that must tell
// them apart looks at its own flag.
NetworkStream::Step NetworkStream::Impl::next(std::span<std::uint8_t> out, std::chrono::milliseconds silence)
{
    while (!stop.load()) {
        int code = avcodec_receive_frame(decoder, frame);
        if (code == 0) {
            // False only when `stop` was set: the conversion is then skipped and the loop's
            // condition ends the call.
            const bool due = wait_for_its_time(*frame);
            const bool converted = due && scaler.scale(*frame, out);
            av_frame_unref(frame);
            if (converted) {
                return Step::picture;
            }
            continue;  // a picture swscale cannot take is passed over
        }
        // EAGAIN means the decoder wants another packet, as a newly opened one does.
        if (code != AVERROR(EAGAIN)) {
            return Step::lost;
        }
        // Renewed for each read, so time spent pacing or converting does not count as silence.
        deadline = Steady::now() + silence;
        code = av_read_frame(container, packet);
        if (code < 0) {
            return Step::lost;  // the end, a cut, or nothing for `silence`
        }
        if (packet->stream_index == stream) {
            avcodec_send_packet(decoder, packet);  // a damaged packet costs its picture only
        }
        av_packet_unref(packet);
    }
    return Step::lost;
}

NetworkStream::NetworkStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

NetworkStream::~NetworkStream() = default;

std::unique_ptr<NetworkStream> NetworkStream::open(const std::string& url, int width, int height,
                                                   std::chrono::milliseconds timeout, const std::atomic<bool>& stop,
                                                   std::string& error)
{
    silence_av_libraries();
    static std::once_flag once;
    // Streams may be opened from several threads; call_once runs the set-up a single time and
    // makes the others wait for it.
    std::call_once(once, [] { avformat_network_init(); });
    if (!stream_scheme_usable(url_scheme(url))) {
        error = "not a kind of stream framegrab opens";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>(url, width, height, stop);
    if (!impl->open(timeout, error)) {
        return nullptr;
    }
    return std::unique_ptr<NetworkStream>(new NetworkStream(std::move(impl)));
}

NetworkStream::Step NetworkStream::next(std::span<std::uint8_t> out, std::chrono::milliseconds silence)
{
    return impl_->next(out, silence);
}

}  // namespace media
