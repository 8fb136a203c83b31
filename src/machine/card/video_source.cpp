/*
 * Produces card-sized grey pictures by frame number, from a computed test chart or from picture
 * files. open_video_source chooses between them, reads all the files up front and hands them to
 * PictureSequence, which scales them when built, so that rendering is only a copy. A picture
 * depends on nothing but the frame number and the fixed source, so the same frame looks the same
 * each time.
 */
#include "machine/card/video_source.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "format/pcx_reader.hpp"
#include "format/pgm_reader.hpp"

namespace machine {
namespace {

constexpr int kBandRows = 32;

std::uint8_t& pixel(CardPicture out, int x, int y)
{
    return out[static_cast<std::size_t>(y) * kCardWidth + static_cast<std::size_t>(x)];
}

bool is_picture_name(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".pgm" || ext == ".pcx";
}

// By content, not by name: a PCX file opens with 0x0A, a PGM picture with "P".
format::ReadResult read_picture(const std::filesystem::path& path)
{
    // A file that cannot be opened gives end-of-file here, not 0x0A, and so goes to the PGM
    // reader.
    std::ifstream in(path, std::ios::binary);
    return in.get() == 0x0A ? format::read_pcx_file(path.string()) : format::read_pgm_file(path.string());
}

}  // namespace

void TestChart::render(std::uint64_t frame, CardPicture out) const
{
    const int shift = static_cast<int>(frame % 512);
    for (int y = 0; y < kCardHeight; ++y) {
        for (int x = 0; x < kCardWidth; ++x) {
            std::uint8_t v;
            if (y < kBandRows) {
                v = static_cast<std::uint8_t>(x / 2);  // every level, left to right
            } else if (y < 2 * kBandRows) {
                // Stripes from 1 to 8 pixels wide, then a one-pixel checkerboard.
                int width = 1 + x / 64;
                v = (x < 448 ? (x / width) % 2 : (x + y) % 2) != 0 ? 255 : 0;
            } else {
                // The cast wraps at 256, and each frame moves the bands 4 pixels left. 512 frames
                // add 2048 to the sum, a multiple of its period of 512, so the bands repeat
                // without a jump.
                v = static_cast<std::uint8_t>((x + 2 * y + 4 * shift) / 2);  // diagonal bands that move
            }
            pixel(out, x, y) = v;
        }
    }
    // A square that crosses the picture, white framed in black.
    int left = (shift * 4) % (kCardWidth - 48);
    // top runs from 104 to 183, so the square's last row is 230 at most; pixel() checks no bounds.
    int top = 2 * kBandRows + 40 + static_cast<int>((frame / 4) % 80);
    for (int y = top; y < top + 48; ++y) {
        for (int x = left; x < left + 48; ++x) {
            bool border = y < top + 4 || y >= top + 44 || x < left + 4 || x >= left + 44;
            pixel(out, x, y) = border ? 0 : 255;
        }
    }
}

std::vector<std::uint8_t> scale_to_card(const format::GreyImage& picture)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kCardWidth) * kCardHeight);
    for (int y = 0; y < kCardHeight; ++y) {
        // Nearest sample, rounded down: a picture half as high as the card gives sy 0, 0, 1, 1.
        // The result stays below the picture's height because y is below kCardHeight.
        int sy = static_cast<int>(static_cast<long>(y) * picture.height / kCardHeight);
        for (int x = 0; x < kCardWidth; ++x) {
            int sx = static_cast<int>(static_cast<long>(x) * picture.width / kCardWidth);
            out[static_cast<std::size_t>(y) * kCardWidth + static_cast<std::size_t>(x)] = picture.at(sx, sy);
        }
    }
    return out;
}

PictureSequence::PictureSequence(const std::vector<format::GreyImage>& pictures)
{
    std::transform(pictures.begin(), pictures.end(), std::back_inserter(frames_), scale_to_card);
}

void PictureSequence::render(std::uint64_t frame, CardPicture out) const
{
    // Needs at least one picture, which open_video_source ensures; with three, frame 7 shows index
    // 1.
    const auto& picture = frames_[frame % frames_.size()];
    std::copy(picture.begin(), picture.end(), out.begin());
}

std::unique_ptr<VideoSource> open_video_source(const std::string& source, std::string& error)
{
    // The word is taken before any file lookup, so a file of that name must be given as ./test.
    if (source == "test") {
        return std::make_unique<TestChart>();
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> paths;
    if (fs::is_directory(source, ec)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(source, ec)) {
            if (entry.is_regular_file(ec) && is_picture_name(entry.path())) {
                paths.push_back(entry.path());
            }
        }
        if (ec) {
            error = "cannot read the source folder " + source + ": " + ec.message();
            return nullptr;
        }
        if (paths.empty()) {
            error = "the source folder " + source + " holds no .pgm or .pcx picture";
            return nullptr;
        }
        // Folder iteration has no fixed order. Sorted by name, 10.pgm comes before 2.pgm.
        std::sort(paths.begin(), paths.end());
    } else {
        paths.emplace_back(source);
    }
    std::vector<format::GreyImage> pictures;
    for (const fs::path& path : paths) {
        format::ReadResult picture = read_picture(path);
        if (!picture.image) {
            error = "cannot use the source picture " + picture.error;
            return nullptr;
        }
        pictures.push_back(std::move(*picture.image));
    }
    return std::make_unique<PictureSequence>(pictures);
}

}  // namespace machine
