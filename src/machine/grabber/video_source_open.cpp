// Opens the sources the emulated PC itself knows: a picture or video file, or a folder
// of pictures.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "machine/grabber/picture_files.hpp"
#include "machine/grabber/video_file.hpp"
#include "machine/grabber/video_source.hpp"
#include "media/grey_scaler.hpp"
#include "media/media_decoder.hpp"
#include "pcx/pcx_reader.hpp"

namespace machine {
namespace {

namespace fs = std::filesystem;

// By its own type, without opening it: opening a FIFO for reading would wait for a writer.
base::Result<void> regular_file(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return base::Failure{path + ": " + std::strerror(errno), errno};
    }
    if (!S_ISREG(status.st_mode)) {
        return base::Failure{path + ": not a regular file or a folder"};
    }
    return {};
}

base::Result<std::vector<std::uint8_t>> read_pcx(const std::string& path)
{
    frame::ReadResult picture = pcx::read_pcx_file(path);
    if (!picture.image) {
        return base::Failure{picture.error};
    }
    std::vector<std::uint8_t> out(frame::kFrameBytes);
    if (!media::GreyScaler(frame::kFrameWidth, frame::kFrameHeight).scale(*picture.image, out)) {
        return base::Failure{path + ": cannot scale the picture"};
    }
    return out;
}

// A decoder for a file that FFmpeg's libraries read, with its first picture, at the
// card's size, already in `first`.
base::Result<std::unique_ptr<media::MediaDecoder>> decode_first_picture(const std::string& path,
                                                                        std::vector<std::uint8_t>& first)
{
    auto decoder = media::MediaDecoder::open(path, frame::kFrameWidth, frame::kFrameHeight);
    if (!decoder) {
        return decoder.error();
    }
    first.resize(frame::kFrameBytes);
    base::Result<media::MediaDecoder::Step> step = (*decoder)->next(first);
    if (!step) {
        return step.error();
    }
    if (*step != media::MediaDecoder::Step::picture) {
        return base::Failure{path + ": holds no picture"};
    }
    return decoder;
}

// The first picture of a file, at the card's size.
base::Result<std::vector<std::uint8_t>> read_first_picture(const std::string& path)
{
    if (is_pcx_file(path)) {
        return read_pcx(path);
    }
    std::vector<std::uint8_t> first;
    if (auto decoder = decode_first_picture(path, first); !decoder) {
        return decoder.error();
    }
    return first;
}

}  // namespace

base::Result<std::unique_ptr<VideoSource>> open_picture_file(const std::string& path, VideoTiming timing,
                                                             const Clock& clock)
{
    std::vector<std::vector<std::uint8_t>> first;
    if (is_pcx_file(path)) {
        auto picture = read_pcx(path);
        if (!picture) {
            return picture.error();
        }
        first.push_back(std::move(*picture));
        return std::unique_ptr<VideoSource>(std::make_unique<PictureSequence>(std::move(first)));
    }
    first.emplace_back();
    auto decoder = decode_first_picture(path, first[0]);
    if (!decoder) {
        return decoder.error();
    }
    std::vector<std::uint8_t> second(frame::kFrameBytes);
    if (auto step = (*decoder)->next(second); !step || *step != media::MediaDecoder::Step::picture) {
        return std::unique_ptr<VideoSource>(std::make_unique<PictureSequence>(std::move(first)));
    }
    first.push_back(std::move(second));
    return std::unique_ptr<VideoSource>(
        std::make_unique<VideoFile>(std::move(*decoder), std::move(first), timing, clock));
}

// Hidden files and sub-folders are not pictures and are passed over; any other file that
// is not a readable picture refuses the whole folder, named, rather than leaving a gap
// nobody asked for.
base::Result<std::unique_ptr<VideoSource>> open_picture_folder(const std::string& folder)
{
    base::Result<std::vector<fs::path>> paths = folder_pictures(folder);
    if (!paths) {
        return paths.error();
    }
    std::vector<std::vector<std::uint8_t>> frames;
    frames.reserve(paths->size());
    for (const fs::path& path : *paths) {
        if (auto regular = regular_file(path.string()); !regular) {
            return regular.error();
        }
        auto frame = read_first_picture(path.string());
        if (!frame) {
            return frame.error();
        }
        frames.push_back(std::move(*frame));
    }
    return std::unique_ptr<VideoSource>(std::make_unique<PictureSequence>(std::move(frames)));
}

}  // namespace machine
