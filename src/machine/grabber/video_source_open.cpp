// Opens what --source names: the test chart, a picture or video file, or a folder of
// pictures; refuses anything else before reading a byte of it.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <system_error>

#include "machine/grabber/natural_order.hpp"
#include "machine/grabber/video_file.hpp"
#include "machine/grabber/video_source.hpp"
#include "media/grey_scaler.hpp"
#include "media/media_decoder.hpp"
#include "pcx/pcx_header.hpp"
#include "pcx/pcx_reader.hpp"

namespace machine {
namespace {

namespace fs = std::filesystem;

enum class Kind { file, folder, unusable };

// By its own type, without opening it: opening a FIFO for reading would wait for a writer.
Kind kind_of(const std::string& path, std::string& error)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        error = path + ": " + std::strerror(errno);
        return Kind::unusable;
    }
    if (S_ISREG(status.st_mode)) {
        return Kind::file;
    }
    if (S_ISDIR(status.st_mode)) {
        return Kind::folder;
    }
    error = path + ": not a regular file or a folder";
    return Kind::unusable;
}

// PCX is this program's own format, read by its own reader; the libraries read the rest.
bool is_pcx(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return in.get() == pcx::header::kZSoft;
}

bool read_pcx(const std::string& path, std::vector<std::uint8_t>& out, std::string& error)
{
    frame::ReadResult picture = pcx::read_pcx_file(path);
    if (!picture.image) {
        error = picture.error;
        return false;
    }
    out.resize(frame::kFrameBytes);
    if (!media::GreyScaler(frame::kFrameWidth, frame::kFrameHeight).scale(*picture.image, out)) {
        error = path + ": cannot scale the picture";
        return false;
    }
    return true;
}

// A decoder for a file that FFmpeg's libraries read, with its first picture, at the
// card's size, already in `out`; null when there is none.
std::unique_ptr<media::MediaDecoder> decode_first_picture(const std::string& path, std::vector<std::uint8_t>& out,
                                                          std::string& error)
{
    auto decoder = media::MediaDecoder::open(path, frame::kFrameWidth, frame::kFrameHeight, error);
    if (!decoder) {
        return nullptr;
    }
    out.resize(frame::kFrameBytes);
    media::MediaDecoder::Step step = decoder->next(out, error);
    if (step != media::MediaDecoder::Step::picture) {
        if (step == media::MediaDecoder::Step::end) {
            error = path + ": holds no picture";
        }
        return nullptr;
    }
    return decoder;
}

// The first picture of a file, at the card's size.
bool read_first_picture(const std::string& path, std::vector<std::uint8_t>& out, std::string& error)
{
    return is_pcx(path) ? read_pcx(path, out, error) : decode_first_picture(path, out, error) != nullptr;
}

// Every picture in the folder, in the order its names number them (natural_order.hpp). Hidden files and sub-folders are
// not pictures and are passed over; any other file that is not a readable picture refuses the whole folder, named,
// rather than leaving a gap nobody asked for.
std::unique_ptr<VideoSource> open_folder(const std::string& folder, std::string& error)
{
    std::error_code ec;
    std::vector<fs::path> paths;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.front() == '.' || entry.is_directory(ec)) {
            continue;
        }
        paths.push_back(entry.path());
    }
    if (ec) {
        error = folder + ": " + ec.message();
        return nullptr;
    }
    if (paths.empty()) {
        error = folder + ": the folder holds no picture";
        return nullptr;
    }
    std::sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) {
        return natural_less(a.filename().native(), b.filename().native());
    });
    std::vector<std::vector<std::uint8_t>> frames;
    frames.reserve(paths.size());
    for (const fs::path& path : paths) {
        std::vector<std::uint8_t> frame;
        if (kind_of(path.string(), error) != Kind::file || !read_first_picture(path.string(), frame, error)) {
            return nullptr;
        }
        frames.push_back(std::move(frame));
    }
    return std::make_unique<PictureSequence>(std::move(frames));
}

// A file with one picture is a still picture; with more, a video.
std::unique_ptr<VideoSource> open_file(const std::string& path, VideoTiming timing, const Clock& clock,
                                       std::string& error)
{
    std::vector<std::vector<std::uint8_t>> first(1);
    if (is_pcx(path)) {
        if (!read_pcx(path, first[0], error)) {
            return nullptr;
        }
        return std::make_unique<PictureSequence>(std::move(first));
    }
    auto decoder = decode_first_picture(path, first[0], error);
    if (!decoder) {
        return nullptr;
    }
    std::vector<std::uint8_t> second(frame::kFrameBytes);
    std::string second_error;
    if (decoder->next(second, second_error) != media::MediaDecoder::Step::picture) {
        return std::make_unique<PictureSequence>(std::move(first));
    }
    first.push_back(std::move(second));
    return std::make_unique<VideoFile>(std::move(decoder), std::move(first), timing, clock);
}

}  // namespace

std::unique_ptr<VideoSource> open_video_source(const std::string& source, VideoTiming timing, const Clock& clock,
                                               std::string& error)
{
    if (source == "test") {
        return std::make_unique<TestChart>();
    }
    std::string why;
    std::unique_ptr<VideoSource> opened;
    switch (kind_of(source, why)) {
    case Kind::file:
        opened = open_file(source, timing, clock, why);
        break;
    case Kind::folder:
        opened = open_folder(source, why);
        break;
    case Kind::unusable:
        break;
    }
    if (!opened) {
        error = "cannot use the source " + why;
    }
    return opened;
}

std::unique_ptr<VideoSource> open_video_source(const std::string& source, std::string& error)
{
    static const SteadyClock clock;
    return open_video_source(source, VideoTiming::instant(), clock, error);
}

}  // namespace machine
