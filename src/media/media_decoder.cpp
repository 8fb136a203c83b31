#include "media/media_decoder.hpp"

#include <algorithm>
#include <filesystem>

#include "media/av_error.hpp"
#include "media/grey_scaler.hpp"
#include "media/source_io.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

namespace media {
namespace {

bool too_large(long long width, long long height)
{
    return width * height > kMaxSourcePixels;
}

std::string too_large_reason(long long width, long long height)
{
    return "the picture is " + std::to_string(width) + " x " + std::to_string(height) + ", larger than 64 Mpixels";
}

// JPEG decoders can shrink by 2, 4 or 8 while decoding; shrink while the picture stays at
// least twice the wanted size, so that the area averaging still has pixels to average.
int lowres_for(const AVCodec& codec, int width, int height, int wanted_width, int wanted_height)
{
    int lowres = 0;
    while (lowres < codec.max_lowres && (width >> (lowres + 1)) >= 2 * wanted_width &&
           (height >> (lowres + 1)) >= 2 * wanted_height) {
        ++lowres;
    }
    return lowres;
}

// Lists whose files are opened by inner containers of their own, which never call our
// io_open: nothing could hold those files to a source's rule.
bool is_opened_behind_our_back(const AVInputFormat& format)
{
    const std::string name = format.name;
    return name == "concat" || name == "imf";
}

// Demuxers whose files only name other files to read.
bool is_list_of_files(const AVInputFormat& format)
{
    const std::string name = format.name;
    return name == "hls" || name == "dash" || is_opened_behind_our_back(format);
}

}  // namespace

struct MediaDecoder::Impl {
    std::string path;
    int width = 0;
    int height = 0;
    AVFormatContext* container = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    GreyScaler scaler;
    // Set when the decoder was refused a picture buffer for its size.
    long long refused_width = 0;
    long long refused_height = 0;
    bool size_unknown = false;
    int chosen_lowres = -1;  // once known, kept when the file is opened again
    int last_width = 0;      // of the last picture decoded, at full resolution
    int last_height = 0;
    std::int64_t skip_before = AV_NOPTS_VALUE;  // after a seek: pictures before this time are passed over

    SourceIo io;

    Impl(OpenPolicy policy, int w, int h) : path(policy.top), width(w), height(h), scaler(w, h), io(std::move(policy))
    {
    }
    ~Impl() { close(); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void close()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&container);
    }

    // The decoder asks for its picture buffer once it knows the size: that is where a
    // picture too large to keep is refused, before its memory is taken.
    static int get_buffer(AVCodecContext* context, AVFrame* picture, int flags)
    {
        auto* self = static_cast<Impl*>(context->opaque);
        // A picture decoded at a fraction of its size is still held to the limit by its own size.
        const long long full_width = static_cast<long long>(picture->width) << context->lowres;
        const long long full_height = static_cast<long long>(picture->height) << context->lowres;
        if (too_large(full_width, full_height)) {
            self->refused_width = full_width;
            self->refused_height = full_height;
            return AVERROR(ERANGE);
        }
        return avcodec_default_get_buffer2(context, picture, flags);
    }

    // A refusal of ours says more than the error code the libraries made of it.
    std::string failure_reason(int code) const
    {
        if (refused_width != 0) {
            return too_large_reason(refused_width, refused_height);
        }
        return io.refusal().empty() ? av_reason(code) : "a file it names is refused: " + io.refusal();
    }

    std::string failure(int code) const { return path + ": " + failure_reason(code); }

    bool fail(const std::string& why, std::string& error)
    {
        // A file it names that was refused is why it failed, whatever the demuxer made of it.
        error = path + ": " + (io.refusal().empty() ? why : "a file it names is refused: " + io.refusal());
        close();
        return false;
    }

    // A picture format's demuxer knows the size only once the picture is decoded, which
    // probing would do once more, whole: for those the decoder itself finds the size.
    bool is_picture_format() const
    {
        const std::string name = container->iformat->name;
        return name == "image2" || (name.size() > 5 && name.compare(name.size() - 5, 5, "_pipe") == 0);
    }

    // `lowres` < 0: chosen from the size the container gives, or the smallest the decoder
    // can do when the size is not known yet (`size_unknown` then tells).
    bool open(std::string& error, int lowres = -1)
    {
        // Every pass reads the descriptor opened the first time: the name may stand for
        // something else by now (a FIFO, say), and opening that could wait for ever.
        std::string why;
        AVIOContext* input = io.open_top(why);
        if (input == nullptr) {
            return fail(why, error);
        }
        const AVInputFormat* format = nullptr;
        std::error_code ec;
        const std::string url = "file:" + std::filesystem::absolute(path, ec).string();
        int code = av_probe_input_buffer2(input, &format, url.c_str(), nullptr, 0, 0);
        if (code < 0) {
            return fail(av_reason(code), error);
        }
        if (is_list_of_files(*format) && (!io.policy().lists_of_files || is_opened_behind_our_back(*format))) {
            return fail(std::string("a list of other files to read (") + format->name + "), not a picture or a video",
                        error);
        }
        container = avformat_alloc_context();
        if (container == nullptr) {
            return fail(av_reason(AVERROR(ENOMEM)), error);
        }
        container->pb = input;
        io.attach(*container);
        AVDictionary* options = nullptr;
        // Only local files, whatever a file inside names; a '%' in a name is a name.
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        av_dict_set(&options, "pattern_type", "none", 0);
        code = avformat_open_input(&container, url.c_str(), format, &options);
        av_dict_free(&options);
        if (code < 0) {
            return fail(failure_reason(code), error);
        }
        if (!is_picture_format()) {
            // Probing decodes a picture too: hold it to the same size limit.
            std::vector<AVDictionary*> stream_options(container->nb_streams, nullptr);
            for (AVDictionary*& o : stream_options) {
                av_dict_set_int(&o, "max_pixels", kMaxSourcePixels, 0);
            }
            code = avformat_find_stream_info(container, stream_options.empty() ? nullptr : stream_options.data());
            for (AVDictionary*& o : stream_options) {
                av_dict_free(&o);
            }
            if (code < 0) {
                return fail(failure_reason(code), error);
            }
        }
        const AVCodec* codec = nullptr;
        stream = av_find_best_stream(container, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream < 0 || codec == nullptr) {
            return fail(stream == AVERROR_DECODER_NOT_FOUND ? "no decoder for its pictures" : "holds no picture",
                        error);
        }
        const AVCodecParameters& parameters = *container->streams[stream]->codecpar;
        if (too_large(parameters.width, parameters.height)) {
            return fail(too_large_reason(parameters.width, parameters.height), error);
        }
        decoder = avcodec_alloc_context3(codec);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (decoder == nullptr || packet == nullptr || frame == nullptr) {
            return fail(av_reason(AVERROR(ENOMEM)), error);
        }
        code = avcodec_parameters_to_context(decoder, &parameters);
        if (code < 0) {
            return fail(av_reason(code), error);
        }
        decoder->opaque = this;
        decoder->get_buffer2 = get_buffer;
        size_unknown = lowres < 0 && parameters.width <= 0 && codec->max_lowres > 0;
        if (lowres < 0) {
            lowres = size_unknown ? codec->max_lowres
                                  : lowres_for(*codec, parameters.width, parameters.height, width, height);
        }
        decoder->lowres = lowres;
        // Slices only: frame threads would hold several whole pictures at once.
        decoder->thread_type = FF_THREAD_SLICE;
        code = avcodec_open2(decoder, codec, nullptr);
        if (code < 0) {
            return fail(av_reason(code), error);
        }
        if (!size_unknown) {
            chosen_lowres = lowres;
        }
        return true;
    }

    Step next(std::span<std::uint8_t> out, std::string& error)
    {
        if (decoder == nullptr) {
            error = path + ": closed after an earlier error";
            return Step::failed;
        }
        while (true) {
            int code = avcodec_receive_frame(decoder, frame);
            if (code == 0 && skip_before != AV_NOPTS_VALUE) {
                const std::int64_t at = frame->best_effort_timestamp;
                if (at != AV_NOPTS_VALUE && at < skip_before) {
                    av_frame_unref(frame);
                    continue;
                }
                skip_before = AV_NOPTS_VALUE;
            }
            if (code == 0) {
                last_width = frame->width << decoder->lowres;
                last_height = frame->height << decoder->lowres;
                const bool oversized = too_large(last_width, last_height);
                const bool converted = oversized || out.empty() || scaler.scale(*frame, out);
                av_frame_unref(frame);
                if (oversized) {
                    error = path + ": " + too_large_reason(last_width, last_height);
                    return Step::failed;
                }
                if (!converted) {
                    error = path + ": its pixel format cannot be turned into grey";
                    return Step::failed;
                }
                return Step::picture;
            }
            if (code == AVERROR_EOF) {
                return Step::end;
            }
            if (code != AVERROR(EAGAIN)) {
                error = failure(code);
                return Step::failed;
            }
            code = av_read_frame(container, packet);
            if (code == AVERROR_EOF) {
                avcodec_send_packet(decoder, nullptr);
                continue;
            }
            if (code < 0) {
                error = failure(code);
                return Step::failed;
            }
            if (packet->stream_index == stream) {
                code = avcodec_send_packet(decoder, packet);
            }
            av_packet_unref(packet);
            if (code < 0 && code != AVERROR(EAGAIN)) {
                error = failure(code);
                return Step::failed;
            }
        }
    }

    // The frame rate pictures are counted by, when the stream has one.
    AVRational picture_rate() const
    {
        const AVStream& video = *container->streams[stream];
        return video.avg_frame_rate.num > 0 && video.avg_frame_rate.den > 0 ? video.avg_frame_rate : AVRational{0, 1};
    }

    std::uint64_t pictures() const
    {
        if (decoder == nullptr) {
            return 0;
        }
        const AVStream& video = *container->streams[stream];
        if (video.nb_frames > 0) {
            return static_cast<std::uint64_t>(video.nb_frames);
        }
        const AVRational rate = picture_rate();
        if (rate.num == 0 || container->duration <= 0) {
            return 0;
        }
        return static_cast<std::uint64_t>(av_rescale_q(container->duration, AV_TIME_BASE_Q, av_inv_q(rate)));
    }

    bool seek_to(std::uint64_t index)
    {
        if (decoder == nullptr || is_picture_format() || picture_rate().num == 0) {
            return false;
        }
        const AVStream& video = *container->streams[stream];
        const std::int64_t start = video.start_time != AV_NOPTS_VALUE ? video.start_time : 0;
        const std::int64_t at =
            start + av_rescale_q(static_cast<std::int64_t>(index), av_inv_q(picture_rate()), video.time_base);
        if (av_seek_frame(container, stream, at, AVSEEK_FLAG_BACKWARD) < 0) {
            return false;
        }
        avcodec_flush_buffers(decoder);
        // Half a picture early, so that a timestamp rounded down is still the one wanted.
        skip_before = at - av_rescale_q(1, av_inv_q(av_mul_q(picture_rate(), AVRational{2, 1})), video.time_base);
        return true;
    }

    bool rewind(std::string& error)
    {
        skip_before = AV_NOPTS_VALUE;
        // A stream of pictures has no timestamps to seek by.
        if (decoder != nullptr && !is_picture_format() &&
            av_seek_frame(container, stream, 0, AVSEEK_FLAG_BACKWARD) >= 0) {
            avcodec_flush_buffers(decoder);
            return true;
        }
        // Some containers cannot seek; starting the demuxer again on the same descriptor
        // always starts at the start.
        close();
        return open(error, chosen_lowres);
    }
};

MediaDecoder::MediaDecoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

MediaDecoder::~MediaDecoder() = default;

std::unique_ptr<MediaDecoder> MediaDecoder::open(const std::string& path, int width, int height, std::string& error)
{
    return open(OpenPolicy::local_file(path), width, height, error);
}

std::unique_ptr<MediaDecoder> MediaDecoder::open(OpenPolicy policy, int width, int height, std::string& error)
{
    silence_av_libraries();
    const std::string path = policy.top;
    auto impl = std::make_unique<Impl>(std::move(policy), width, height);
    if (!impl->open(error)) {
        return nullptr;
    }
    if (impl->size_unknown) {
        // Decode at the smallest size to learn the real one, then start again at the
        // smallest size that is still at least twice the wanted one.
        const int smallest = impl->decoder->lowres;
        if (impl->next({}, error) != Step::picture) {
            if (error.empty()) {
                error = path + ": holds no picture";
            }
            return nullptr;
        }
        const int lowres = lowres_for(*impl->decoder->codec, impl->last_width, impl->last_height, width, height);
        impl->close();
        if (!impl->open(error, std::min(lowres, smallest))) {
            return nullptr;
        }
    }
    return std::unique_ptr<MediaDecoder>(new MediaDecoder(std::move(impl)));
}

MediaDecoder::Step MediaDecoder::next(std::span<std::uint8_t> out, std::string& error)
{
    return impl_->next(out, error);
}

bool MediaDecoder::rewind(std::string& error)
{
    return impl_->rewind(error);
}

std::uint64_t MediaDecoder::pictures() const
{
    return impl_->pictures();
}

bool MediaDecoder::seek_to(std::uint64_t index)
{
    return impl_->seek_to(index);
}

}  // namespace media
