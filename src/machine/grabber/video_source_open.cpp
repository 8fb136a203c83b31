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

// A PCX file at the card's size and, when `native` is given, at its own.
base::Result<std::vector<std::uint8_t>> read_pcx(const std::string& path, frame::NativePicture* native)
{
    frame::ReadResult picture = pcx::read_pcx_file(path);
    if (!picture.image) {
        return base::Failure{picture.error};
    }
    std::vector<std::uint8_t> out(frame::kFrameBytes);
    if (!media::GreyScaler(frame::kFrameWidth, frame::kFrameHeight).scale(*picture.image, out)) {
        return base::Failure{path + ": cannot scale the picture"};
    }
    if (native != nullptr) {
        native->reshape(picture.image->width, picture.image->height, frame::PixelLayout::grey8);
        native->bytes = std::move(picture.image->pixels);
    }
    return out;
}

// A decoder for a file that FFmpeg's libraries read, with its first picture, at the
// card's size, already in `first` (and at its own in `native`, when given).
base::Result<std::unique_ptr<media::MediaDecoder>> decode_first_picture(const std::string& path,
                                                                        std::vector<std::uint8_t>& first,
                                                                        std::optional<frame::NativeWanted> wanted,
                                                                        frame::NativePicture* native)
{
    auto decoder = media::MediaDecoder::open(path, frame::kFrameWidth, frame::kFrameHeight, wanted);
    if (!decoder) {
        return decoder.error();
    }
    first.resize(frame::kFrameBytes);
    base::Result<media::MediaDecoder::Step> step = (*decoder)->next(first, native);
    if (!step) {
        return step.error();
    }
    if (*step != media::MediaDecoder::Step::picture) {
        return base::Failure{path + ": holds no picture"};
    }
    return decoder;
}

// The first picture of a file, at the card's size, and at its own into `native` when the
// source keeps those.
base::Result<std::vector<std::uint8_t>>
read_first_picture(const std::string& path, std::optional<frame::NativeWanted> wanted, frame::NativePicture* native)
{
    if (is_pcx_file(path)) {
        return read_pcx(path, native);
    }
    std::vector<std::uint8_t> first;
    if (auto decoder = decode_first_picture(path, first, wanted, native); !decoder) {
        return decoder.error();
    }
    return first;
}

// A picture at its own size, read again when a frozen frame shows it.
base::Result<frame::NativeRef> read_native_picture(const std::string& path, frame::NativeWanted wanted)
{
    auto native = std::make_shared<frame::NativePicture>();
    if (auto read = read_first_picture(path, wanted, native.get()); !read) {
        return read.error();
    }
    return frame::NativeRef(std::move(native));
}

}  // namespace

base::Result<std::unique_ptr<VideoSource>> open_picture_file(const std::string& path, VideoTiming timing,
                                                             const Clock& clock,
                                                             std::optional<frame::NativeWanted> native)
{
    auto own = [&native] { return native ? std::make_shared<frame::NativePicture>() : nullptr; };
    std::vector<std::vector<std::uint8_t>> first(1);
    const std::shared_ptr<frame::NativePicture> first_own = own();
    std::unique_ptr<media::MediaDecoder> decoder;
    if (is_pcx_file(path)) {
        auto picture = read_pcx(path, first_own.get());
        if (!picture) {
            return picture.error();
        }
        first[0] = std::move(*picture);
    } else {
        auto decoded = decode_first_picture(path, first[0], native, first_own.get());
        if (!decoded) {
            return decoded.error();
        }
        decoder = std::move(*decoded);
    }
    if (decoder) {
        std::vector<std::uint8_t> second(frame::kFrameBytes);
        const std::shared_ptr<frame::NativePicture> second_own = own();
        if (auto step = decoder->next(second, second_own.get()); step && *step == media::MediaDecoder::Step::picture) {
            first.push_back(std::move(second));
            std::vector<frame::NativeRef> natives;
            if (native) {
                natives = {first_own, second_own};
            }
            return std::unique_ptr<VideoSource>(
                std::make_unique<VideoFile>(std::move(decoder), std::move(first), timing, clock, std::move(natives)));
        }
    }
    // A still picture keeps its own as it was opened.
    std::optional<PictureSequence::Natives> natives;
    if (first_own) {
        natives = PictureSequence::Natives{
            [picture = frame::NativeRef(first_own)](std::size_t) { return base::Result<frame::NativeRef>(picture); },
            {first_own->layout}};
    }
    return std::unique_ptr<VideoSource>(std::make_unique<PictureSequence>(std::move(first), std::move(natives)));
}

// Hidden files and sub-folders are not pictures and are passed over; any other file that
// is not a readable picture refuses the whole folder, named, rather than leaving a gap
// nobody asked for. Its pictures are kept at the card's size; at their own, only the one
// a frozen frame shows is held, read again from its file.
base::Result<std::unique_ptr<VideoSource>> open_picture_folder(const std::string& folder,
                                                               std::optional<frame::NativeWanted> native)
{
    base::Result<std::vector<fs::path>> paths = folder_pictures(folder);
    if (!paths) {
        return paths.error();
    }
    std::vector<std::vector<std::uint8_t>> frames;
    frames.reserve(paths->size());
    frame::Layouts layouts;
    frame::NativePicture own;
    for (const fs::path& path : *paths) {
        if (auto regular = regular_file(path.string()); !regular) {
            return regular.error();
        }
        auto frame = read_first_picture(path.string(), native, native ? &own : nullptr);
        if (!frame) {
            return frame.error();
        }
        frames.push_back(std::move(*frame));
        layouts.add(own.layout);
    }
    std::optional<PictureSequence::Natives> natives;
    if (native) {
        natives = PictureSequence::Natives{[files = *paths, wanted = *native](std::size_t index) {
                                               return read_native_picture(files[index].string(), wanted);
                                           },
                                           layouts};
    }
    return std::unique_ptr<VideoSource>(std::make_unique<PictureSequence>(std::move(frames), std::move(natives)));
}

}  // namespace machine
