#include "media/media_decoder.hpp"

#include <algorithm>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "text/translate.hpp"

namespace media {

MediaDecoder::MediaDecoder(OpenPolicy policy, int width, int height, std::optional<frame::NativeWanted> native)
    : path_(policy.top), io_(std::move(policy)), native_(native), input_(width, height)
{
}

MediaDecoder::~MediaDecoder() = default;

base::Failure MediaDecoder::named(const base::Failure& failure) const
{
    return {path_ + ": " + failure.reason, failure.code};
}

base::Result<void> MediaDecoder::open_input(std::optional<int> lowres)
{
    std::error_code ec;
    InputRequest request;
    request.url = "file:" + std::filesystem::absolute(path_, ec).string();
    // Only local files, whatever a file inside names; a '%' in a name is a name.
    request.options = {{"protocol_whitelist", "file"}, {"pattern_type", "none"}};
    request.io = &io_;
    request.lowres = lowres;
    request.native = native_;
    base::Result<void> opened = input_.open(request);
    if (!opened) {
        return named(opened.error());
    }
    return {};
}

base::Result<std::unique_ptr<MediaDecoder>> MediaDecoder::open(const std::string& path, int width, int height,
                                                               std::optional<frame::NativeWanted> native)
{
    return open(OpenPolicy::local_file(path), width, height, native);
}

base::Result<std::unique_ptr<MediaDecoder>> MediaDecoder::open(OpenPolicy policy, int width, int height,
                                                               std::optional<frame::NativeWanted> native)
{
    std::unique_ptr<MediaDecoder> decoder(new MediaDecoder(std::move(policy), width, height, native));
    if (auto opened = decoder->open_input(std::nullopt); !opened) {
        return opened.error();
    }
    if (decoder->input_.size_unknown()) {
        // Decode at the smallest size to learn the real one, then start again at the
        // smallest size that is still at least twice the wanted one.
        const int smallest = decoder->input_.lowres();
        auto first = decoder->next({});
        if (!first) {
            return first.error();
        }
        if (*first != Step::picture) {
            return base::Failure{decoder->path_ + ": " + std::string(text::tr("holds no picture"))};
        }
        const int lowres =
            decoder->input_.lowres_for(decoder->input_.picture_width(), decoder->input_.picture_height());
        if (auto opened = decoder->open_input(std::min(lowres, smallest)); !opened) {
            return opened.error();
        }
    }
    decoder->chosen_lowres_ = decoder->input_.lowres();
    return decoder;
}

base::Result<MediaDecoder::Step> MediaDecoder::next(std::span<std::uint8_t> out, frame::NativePicture* native)
{
    while (true) {
        base::Result<MediaInput::Step> step = input_.next();
        if (!step) {
            return named(step.error());
        }
        if (*step != MediaInput::Step::picture) {
            return Step::end;  // a file never says `again`: it is read blocking
        }
        if (skip_before_) {
            const std::optional<std::int64_t> at = input_.picture_pts();
            if (at && *at < *skip_before_) {
                continue;
            }
            skip_before_.reset();
        }
        if (!out.empty() && !input_.convert(out)) {
            return base::Failure{path_ + ": " + std::string(text::tr("its pixel format cannot be turned into grey"))};
        }
        if (native != nullptr && !input_.convert_native(*native)) {
            return base::Failure{path_ + ": " + std::string(text::tr("its pixel format cannot be kept"))};
        }
        return Step::picture;
    }
}

namespace {

// The frame rate pictures are counted by, when the stream has one.
AVRational picture_rate(const AVStream& video)
{
    return video.avg_frame_rate.num > 0 && video.avg_frame_rate.den > 0 ? video.avg_frame_rate : AVRational{0, 1};
}

}  // namespace

std::uint64_t MediaDecoder::pictures() const
{
    if (!input_.is_open()) {
        return 0;
    }
    const AVStream& video = *input_.container()->streams[input_.stream()];
    if (video.nb_frames > 0) {
        return static_cast<std::uint64_t>(video.nb_frames);
    }
    const AVRational rate = picture_rate(video);
    if (rate.num == 0 || input_.container()->duration <= 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(av_rescale_q(input_.container()->duration, AV_TIME_BASE_Q, av_inv_q(rate)));
}

bool MediaDecoder::seek_to(std::uint64_t index)
{
    if (!input_.is_open() || input_.is_picture_format()) {
        return false;
    }
    const AVStream& video = *input_.container()->streams[input_.stream()];
    const AVRational rate = picture_rate(video);
    if (rate.num == 0) {
        return false;
    }
    const std::int64_t start = video.start_time != AV_NOPTS_VALUE ? video.start_time : 0;
    const std::int64_t at = start + av_rescale_q(static_cast<std::int64_t>(index), av_inv_q(rate), video.time_base);
    if (av_seek_frame(input_.container(), input_.stream(), at, AVSEEK_FLAG_BACKWARD) < 0) {
        return false;
    }
    avcodec_flush_buffers(input_.decoder());
    // Half a picture early, so that a timestamp rounded down is still the one wanted.
    skip_before_ = at - av_rescale_q(1, av_inv_q(av_mul_q(rate, AVRational{2, 1})), video.time_base);
    return true;
}

base::Result<void> MediaDecoder::rewind()
{
    skip_before_.reset();
    // A stream of pictures has no timestamps to seek by.
    if (input_.is_open() && !input_.is_picture_format() &&
        av_seek_frame(input_.container(), input_.stream(), 0, AVSEEK_FLAG_BACKWARD) >= 0) {
        avcodec_flush_buffers(input_.decoder());
        return {};
    }
    // Some containers cannot seek; starting the demuxer again on the same descriptor
    // always starts at the start.
    return open_input(chosen_lowres_);
}

}  // namespace media
