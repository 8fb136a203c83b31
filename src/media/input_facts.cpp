#include "media/input_facts.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace media {

InputFacts facts_of(const MediaInput& input)
{
    InputFacts facts;
    if (!input.is_open()) {
        return facts;
    }
    const AVStream& video = *input.container()->streams[input.stream()];
    const AVCodecParameters& parameters = *video.codecpar;
    facts.width = input.picture_width() > 0 ? input.picture_width() : parameters.width;
    facts.height = input.picture_height() > 0 ? input.picture_height() : parameters.height;
    // A decoder knows the layout once it has decoded a picture; a raw stream says it itself.
    const int layout = input.decoder() != nullptr && input.decoder()->pix_fmt != AV_PIX_FMT_NONE
                           ? input.decoder()->pix_fmt
                           : parameters.format;
    if (const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(layout))) {
        facts.pixel_format = name;
    }
    facts.codec = avcodec_get_name(parameters.codec_id);
    // A picture demuxer gives its pictures a rate of its own making.
    if (input.is_picture_format()) {
        return facts;
    }
    const AVRational rate = video.avg_frame_rate.num > 0 ? video.avg_frame_rate : video.r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
        facts.rate = av_q2d(rate);
    }
    if (input.container()->duration > 0) {
        facts.seconds = static_cast<double>(input.container()->duration) / AV_TIME_BASE;
    }
    return facts;
}

}  // namespace media
