/*
 * Reads one file's facts by one of two paths, chosen by its first byte: the PCX reader, or a media
 * decoder run as far as its first picture.
 */
#include "machine/grabber/picture_facts.hpp"

#include "frame/geometry.hpp"
#include "machine/grabber/picture_files.hpp"
#include "media/media_decoder.hpp"
#include "pcx/pcx_reader.hpp"

namespace machine {

base::Result<PictureFileFacts> picture_file_facts(const std::string& path)
{
    if (is_pcx_file(path)) {
        frame::ReadResult picture = pcx::read_pcx_file(path);
        if (!picture.image) {
            return base::Failure{picture.error};
        }
        // A PCX file holds palette indices, 8 bits each.
        return PictureFileFacts{{picture.image->width, picture.image->height, "pal8", "pcx", 0, 0}, 1};
    }
    auto decoder = media::MediaDecoder::open(path, frame::kFrameWidth, frame::kFrameHeight);
    if (!decoder) {
        return decoder.error();
    }
    // The first picture decoded, so that its size and layout are known.
    base::Result<media::MediaDecoder::Step> first = (*decoder)->next({});
    if (!first) {
        return first.error();
    }
    // Opening and stepping without an error is not enough: facts are returned only once a picture
    // has come out.
    if (*first != media::MediaDecoder::Step::picture) {
        return base::Failure{path + ": holds no picture"};
    }
    const media::MediaInput& input = (*decoder)->input();
    // A picture format counts as 1 without asking the decoder, whose own count may be 0 for
    // unknown.
    return PictureFileFacts{media::facts_of(input), input.is_picture_format() ? 1 : (*decoder)->pictures()};
}

}  // namespace machine
