/*
 * Decodes a PGM picture held in memory into an 8-bit grey image, or reads it from a path first.
 * The header and plain pixel values go through one tokenizer, whose position then tells where
 * binary pixels start. The image is set in the result only once the whole picture has been read,
 * so a caller tests the image and finds the reason in the error otherwise.
 */
#include "pgm_reader.hpp"

#include <cctype>

#include "pcx/read_file.hpp"

namespace test_support {

using frame::GreyImage;
using frame::kMaxPixels;
namespace {

class Tokens {
public:
    explicit Tokens(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Skips blanks and '#' comments, then reads a decimal number.
    bool number(unsigned long& value)
    {
        // Blanks and comments may come before any number, so plain pixel data can hold comments
        // too. The number ends at the first non-digit, which stays unread.
        skip();
        if (pos_ >= bytes_.size() || std::isdigit(bytes_[pos_]) == 0) {
            return false;
        }
        value = 0;
        while (pos_ < bytes_.size() && std::isdigit(bytes_[pos_]) != 0) {
            value = value * 10 + (bytes_[pos_++] - '0');
            // Checked after each digit, so the value cannot wrap however many digits follow. It
            // also bounds width times height to 10^18, which fits a 64-bit unsigned long.
            if (value > 1'000'000'000UL) {
                return false;
            }
        }
        return true;
    }
    // The single blank that ends the header of a binary picture.
    bool end_of_header()
    {
        if (pos_ >= bytes_.size() || std::isspace(bytes_[pos_]) == 0) {
            return false;
        }
        // Takes exactly one byte: the next is already a pixel, and may itself have the value of a
        // blank or '#'.
        ++pos_;
        return true;
    }
    std::size_t position() const { return pos_; }

private:
    void skip()
    {
        while (pos_ < bytes_.size()) {
            if (bytes_[pos_] == '#') {
                while (pos_ < bytes_.size() && bytes_[pos_] != '\n') {
                    ++pos_;
                }
            } else if (std::isspace(bytes_[pos_]) != 0) {
                ++pos_;
            } else {
                return;
            }
        }
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace

ReadResult decode_pgm(std::span<const std::uint8_t> file)
{
    ReadResult result;
    if (file.size() < 2 || file[0] != 'P' || (file[1] != '5' && file[1] != '2')) {
        result.error = "not a PGM picture";
        return result;
    }
    bool plain = file[1] == '2';
    Tokens tokens(file.subspan(2));
    unsigned long width = 0;
    unsigned long height = 0;
    unsigned long maxval = 0;
    if (!tokens.number(width) || !tokens.number(height) || !tokens.number(maxval) || width == 0 || height == 0 ||
        width * height > kMaxPixels) {
        result.error = "bad PGM header";
        return result;
    }
    // Zero must be refused before scale divides by it; above 255 a binary sample would take two
    // bytes.
    if (maxval == 0 || maxval > 255) {
        result.error = "not an 8-bit PGM picture";
        return result;
    }
    GreyImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(width * height);
    // Stretches 0..maxval to 0..255, rounding to nearest: with maxval 100, 50 gives (12750 + 50) /
    // 100 = 128.
    auto scale = [maxval](unsigned long v) { return static_cast<std::uint8_t>((v * 255 + maxval / 2) / maxval); };
    if (plain) {
        for (auto& pixel : image.pixels) {
            unsigned long v = 0;
            if (!tokens.number(v) || v > maxval) {
                result.error = "PGM picture data cut short or out of range";
                return result;
            }
            pixel = scale(v);
        }
    } else {
        if (!tokens.end_of_header()) {
            result.error = "bad PGM header";
            return result;
        }
        // The tokenizer started after the two magic bytes, so its position is 2 short of the file
        // offset.
        std::size_t start = 2 + tokens.position();
        if (file.size() - start < image.pixels.size()) {
            result.error = "PGM picture data cut short";
            return result;
        }
        for (std::size_t i = 0; i < image.pixels.size(); ++i) {
            unsigned long v = file[start + i];
            // A binary sample above maxval becomes white, whereas a plain one fails the read.
            image.pixels[i] = v > maxval ? 255 : scale(v);
        }
    }
    result.image = std::move(image);
    return result;
}

ReadResult read_pgm_file(const std::string& path)
{
    ReadResult result;
    std::vector<std::uint8_t> bytes;
    if (!pcx::read_whole_file(path, bytes, result.error)) {
        return result;
    }
    // Replaces the whole result, so the path is put before the decoder's reason only afterwards.
    result = decode_pgm(bytes);
    if (!result.image) {
        result.error = path + ": " + result.error;
    }
    return result;
}

}  // namespace test_support
