#include "media/media_input.hpp"

#include <algorithm>
#include <cerrno>

#include "media/av_error.hpp"
#include "media/source_io.hpp"
#include "text/format.hpp"
#include "text/translate.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace media {
namespace {

bool too_large(long long width, long long height)
{
    return width * height > kMaxSourcePixels;
}

std::string too_large_reason(long long width, long long height)
{
    // TRANSLATORS: the picture's width and height in pixels.
    return text::format(text::tr("the picture is %s x %s, larger than 64 Mpixels"),
                        {std::to_string(width), std::to_string(height)});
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

// errno for what the libraries made of one, 0 for their own codes.
int errno_of(int code)
{
    return code < 0 && code > -4096 ? -code : 0;
}

// Whether the demuxer has an option of that name of its own.
bool own_option(const AVInputFormat* format, const std::string& name)
{
    const AVClass* own = format != nullptr ? format->priv_class : nullptr;
    return own != nullptr && av_opt_find(&own, name.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

}  // namespace

MediaInput::MediaInput(int width, int height) : width_(width), height_(height), scaler_(width, height) {}

MediaInput::~MediaInput()
{
    close();
}

void MediaInput::close()
{
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&decoder_);
    avformat_close_input(&container_);
    stream_ = -1;
}

int MediaInput::interrupt_callback(void* opaque)
{
    return static_cast<const MediaInput*>(opaque)->request_.interrupted() ? 1 : 0;
}

// The decoder asks for its picture buffer once it knows the size: that is where a picture
// too large to keep is refused, before its memory is taken.
int MediaInput::get_buffer(AVCodecContext* context, AVFrame* picture, int flags)
{
    auto* self = static_cast<MediaInput*>(context->opaque);
    // A picture decoded at a fraction of its size is still held to the limit by its own size.
    const long long full_width = static_cast<long long>(picture->width) << context->lowres;
    const long long full_height = static_cast<long long>(picture->height) << context->lowres;
    if (too_large(full_width, full_height)) {
        self->refused_width_ = full_width;
        self->refused_height_ = full_height;
        return AVERROR(ERANGE);
    }
    return avcodec_default_get_buffer2(context, picture, flags);
}

// A refusal of ours says more than the error code the libraries made of it.
base::Failure MediaInput::failure(int code) const
{
    if (refused_width_ != 0) {
        return {too_large_reason(refused_width_, refused_height_), 0};
    }
    base::Failure why = refusal_first(av_reason(code));
    why.code = errno_of(code);
    return why;
}

// A file the input names that was refused is why it failed, whatever the demuxer made of it.
base::Failure MediaInput::refusal_first(std::string reason) const
{
    if (request_.io != nullptr && !request_.io->refusal().empty()) {
        return {text::format(text::tr("a file it names is refused: %s"), {request_.io->refusal()}), 0};
    }
    return {std::move(reason), 0};
}

base::Result<void> MediaInput::open(const InputRequest& request)
{
    close();
    silence_av_libraries();
    request_ = request;
    if (request_.native) {
        request_.lowres = 0;  // its own pictures are whole
        native_ = std::make_unique<NativeConverter>(*request_.native);
    } else {
        native_.reset();
    }
    refused_width_ = 0;
    refused_height_ = 0;
    base::Result<void> opened = open_container(request_);
    if (opened) {
        opened = open_decoder(request_);
    }
    if (!opened) {
        close();
    }
    return opened;
}

base::Result<void> MediaInput::open_container(const InputRequest& request)
{
    const AVInputFormat* format = request.format;
    if (request.unknown_option != nullptr) {
        for (const auto& [name, value] : request.options) {
            if (!own_option(format, name)) {
                return base::Failure{name + ": " + std::string(text::tr(request.unknown_option))};
            }
        }
    }
    AVIOContext* input = nullptr;
    if (request.io != nullptr) {
        // Every pass reads the descriptor opened the first time: the name may stand for
        // something else by now (a FIFO, say), and opening that could wait for ever.
        auto top = request.io->open_top();
        if (!top) {
            return refusal_first(top.error().reason);
        }
        input = *top;
        if (format == nullptr) {
            const int code = av_probe_input_buffer2(input, &format, request.url.c_str(), nullptr, 0, 0);
            if (code < 0) {
                return failure(code);
            }
        }
        if (is_list_of_files(*format) && (!request.io->policy().lists_of_files || is_opened_behind_our_back(*format))) {
            // TRANSLATORS: the kind of list, as FFmpeg names it (hls, concat...).
            return refusal_first(
                text::format(text::tr("a list of other files to read (%s), not a picture or a video"), {format->name}));
        }
    }
    container_ = avformat_alloc_context();
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (container_ == nullptr || packet_ == nullptr || frame_ == nullptr) {
        return failure(AVERROR(ENOMEM));
    }
    if (request.interrupted) {
        container_->interrupt_callback = {interrupt_callback, this};
    }
    if (request.nonblocking) {
        container_->flags |= AVFMT_FLAG_NONBLOCK;
    }
    if (input != nullptr) {
        container_->pb = input;
        request.io->attach(*container_);
    }
    AVDictionary* options = nullptr;
    for (const auto& [name, value] : request.options) {
        av_dict_set(&options, name.c_str(), value.c_str(), 0);
    }
    int code = avformat_open_input(&container_, request.url.c_str(), format, &options);
    const AVDictionaryEntry* unused = av_dict_get(options, "", nullptr, AV_DICT_IGNORE_SUFFIX);
    const std::string unknown = unused != nullptr ? unused->key : "";
    av_dict_free(&options);
    if (code < 0) {
        return failure(code);
    }
    if (request.unknown_option != nullptr && !unknown.empty()) {
        return base::Failure{unknown + ": " + std::string(text::tr(request.unknown_option))};
    }
    if (request.find_streams && !is_picture_format()) {
        // Probing decodes a picture too: hold it to the same size limit.
        std::vector<AVDictionary*> stream_options(container_->nb_streams, nullptr);
        for (AVDictionary*& o : stream_options) {
            av_dict_set_int(&o, "max_pixels", kMaxSourcePixels, 0);
        }
        code = avformat_find_stream_info(container_, stream_options.empty() ? nullptr : stream_options.data());
        for (AVDictionary*& o : stream_options) {
            av_dict_free(&o);
        }
        if (code < 0) {
            return failure(code);
        }
    }
    return {};
}

base::Result<void> MediaInput::open_decoder(const InputRequest& request)
{
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(container_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream_ < 0 || codec == nullptr) {
        return refusal_first(std::string(stream_ == AVERROR_DECODER_NOT_FOUND ? text::tr("no decoder for its pictures")
                                                                              : text::tr("holds no picture")));
    }
    const AVCodecParameters& parameters = *container_->streams[stream_]->codecpar;
    if (too_large(parameters.width, parameters.height)) {
        return refusal_first(too_large_reason(parameters.width, parameters.height));
    }
    if (request.raw_pictures && parameters.codec_id == AV_CODEC_ID_RAWVIDEO) {
        return {};
    }
    decoder_ = avcodec_alloc_context3(codec);
    if (decoder_ == nullptr) {
        return failure(AVERROR(ENOMEM));
    }
    int code = avcodec_parameters_to_context(decoder_, &parameters);
    if (code < 0) {
        return failure(code);
    }
    decoder_->opaque = this;
    decoder_->get_buffer2 = get_buffer;
    max_lowres_ = codec->max_lowres;
    size_unknown_ = !request.lowres && parameters.width <= 0 && max_lowres_ > 0;
    decoder_->lowres = request.lowres  ? *request.lowres
                       : size_unknown_ ? max_lowres_
                                       : lowres_for(parameters.width, parameters.height);
    // Slices only: frame threads would hold several whole pictures at once, and back.
    decoder_->thread_type = FF_THREAD_SLICE;
    code = avcodec_open2(decoder_, codec, nullptr);
    if (code < 0) {
        return failure(code);
    }
    return {};
}

int MediaInput::lowres() const
{
    return decoder_ != nullptr ? decoder_->lowres : 0;
}

// Shrink while the picture stays at least twice the wanted size, so that the area
// averaging still has pixels to average.
int MediaInput::lowres_for(int width, int height) const
{
    int shrink = 0;
    while (shrink < max_lowres_ && (width >> (shrink + 1)) >= 2 * width_ && (height >> (shrink + 1)) >= 2 * height_) {
        ++shrink;
    }
    return shrink;
}

bool MediaInput::is_picture_format() const
{
    // A picture format's demuxer knows the size only once the picture is decoded, which
    // probing would do once more, whole.
    const std::string name = container_->iformat->name;
    return name == "image2" || (name.size() > 5 && name.compare(name.size() - 5, 5, "_pipe") == 0);
}

base::Result<MediaInput::Step> MediaInput::next()
{
    if (container_ == nullptr) {
        return base::Failure{std::string(text::tr("closed after an earlier error"))};
    }
    av_packet_unref(packet_);  // the raw picture given last time
    while (true) {
        if (decoder_ != nullptr) {
            int code = avcodec_receive_frame(decoder_, frame_);
            if (code == 0) {
                picture_width_ = frame_->width << decoder_->lowres;
                picture_height_ = frame_->height << decoder_->lowres;
                if (too_large(picture_width_, picture_height_)) {
                    return base::Failure{too_large_reason(picture_width_, picture_height_)};
                }
                return Step::picture;
            }
            if (code == AVERROR_EOF) {
                return Step::end;
            }
            if (code != AVERROR(EAGAIN)) {
                return failure(code);
            }
        }
        int code = av_read_frame(container_, packet_);
        if (code == AVERROR(EAGAIN)) {
            return Step::again;
        }
        if (code == AVERROR_EOF && decoder_ != nullptr) {
            avcodec_send_packet(decoder_, nullptr);  // what the decoder still holds, then its end
            continue;
        }
        if (code == AVERROR_EOF) {
            return Step::end;
        }
        if (code < 0) {
            return failure(code);
        }
        if (packet_->stream_index != stream_) {
            av_packet_unref(packet_);
            continue;
        }
        if (decoder_ == nullptr) {
            const AVCodecParameters& parameters = *container_->streams[stream_]->codecpar;
            picture_width_ = parameters.width;
            picture_height_ = parameters.height;
            return Step::picture;
        }
        code = avcodec_send_packet(decoder_, packet_);
        av_packet_unref(packet_);
        if (code < 0 && code != AVERROR(EAGAIN) && !request_.skip_damaged) {
            return failure(code);
        }
    }
}

bool MediaInput::picture_planes(const std::uint8_t* planes[4], int strides[4], int& format) const
{
    if (container_ == nullptr || stream_ < 0) {
        return false;
    }
    if (decoder_ != nullptr) {
        std::copy_n(frame_->data, 4, planes);
        std::copy_n(frame_->linesize, 4, strides);
        format = frame_->format;
        return frame_->data[0] != nullptr;
    }
    // A raw picture, straight from the packet: a device's own buffer.
    format = container_->streams[stream_]->codecpar->format;
    std::uint8_t* filled[4] = {};
    const int needed = av_image_fill_arrays(filled, strides, packet_->data, static_cast<AVPixelFormat>(format),
                                            picture_width_, picture_height_, 1);
    std::copy_n(filled, 4, planes);
    return needed > 0 && packet_->size >= needed;
}

bool MediaInput::convert(std::span<std::uint8_t> out)
{
    if (decoder_ != nullptr) {
        return scaler_.scale(*frame_, out);
    }
    const std::uint8_t* planes[4] = {};
    int strides[4] = {};
    int format = AV_PIX_FMT_NONE;
    return picture_planes(planes, strides, format) &&
           scaler_.scale(planes, strides, picture_width_, picture_height_, format, out);
}

bool MediaInput::convert_native(frame::NativePicture& out)
{
    const std::uint8_t* planes[4] = {};
    int strides[4] = {};
    int format = AV_PIX_FMT_NONE;
    if (native_ == nullptr || !picture_planes(planes, strides, format)) {
        return false;
    }
    // A decoded picture is at its own size: lowres is never used for these.
    const int width = decoder_ != nullptr ? frame_->width : picture_width_;
    const int height = decoder_ != nullptr ? frame_->height : picture_height_;
    return native_->convert(planes, strides, width, height, format, out);
}

std::optional<frame::PixelLayout> MediaInput::native_layout() const
{
    if (native_ == nullptr || container_ == nullptr || stream_ < 0) {
        return std::nullopt;
    }
    int format = container_->streams[stream_]->codecpar->format;
    if (decoder_ != nullptr && frame_->format != AV_PIX_FMT_NONE && frame_->data[0] != nullptr) {
        format = frame_->format;
    } else if (decoder_ != nullptr && decoder_->pix_fmt != AV_PIX_FMT_NONE) {
        format = decoder_->pix_fmt;
    }
    return format == AV_PIX_FMT_NONE ? std::nullopt : native_->layout_of(format);
}

std::optional<std::int64_t> MediaInput::picture_pts() const
{
    const std::int64_t pts = decoder_ != nullptr ? frame_->best_effort_timestamp : packet_->pts;
    return pts == AV_NOPTS_VALUE ? std::nullopt : std::optional(pts);
}

std::optional<std::chrono::microseconds> MediaInput::picture_time() const
{
    const std::optional<std::int64_t> pts = picture_pts();
    if (!pts) {
        return std::nullopt;
    }
    const AVStream& video = *container_->streams[stream_];
    const std::int64_t start = video.start_time != AV_NOPTS_VALUE ? video.start_time : 0;
    return std::chrono::microseconds(av_rescale_q(*pts - start, video.time_base, AVRational{1, 1'000'000}));
}

}  // namespace media
