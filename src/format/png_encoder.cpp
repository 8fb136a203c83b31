#include "format/png_encoder.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <libdeflate.h>
#include <string>
#include <vector>

#include "format/picture_rows.hpp"

namespace format {
namespace {

// libdeflate's level 7 is the first at which its output is as small as libpng's default
// (zlib level 6) on the test chart; higher levels cost a third more time on a camera's
// noisy frame for under 0.1 % (bench/picture_options).
constexpr int kDeflateLevel = 7;

struct SampleLayout {
    std::uint8_t bit_depth;
    std::uint8_t colour_type;  // PNG's: 0 grey, 2 RGB
    std::size_t pixel_bytes;   // how far back a row's filters look for the pixel on the left
};

SampleLayout layout_of(PngSamples samples)
{
    switch (samples) {
    case PngSamples::grey16_little_endian:
        return {16, 0, 2};
    case PngSamples::rgb8:
        return {8, 2, 3};
    case PngSamples::grey8:
        break;
    }
    return {8, 0, 1};
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

std::uint8_t paeth(int left, int above, int above_left)
{
    const int p = left + above - above_left;
    const int to_left = std::abs(p - left);
    const int to_above = std::abs(p - above);
    const int to_above_left = std::abs(p - above_left);
    if (to_left <= to_above && to_left <= to_above_left) {
        return static_cast<std::uint8_t>(left);
    }
    return static_cast<std::uint8_t>(to_above <= to_above_left ? above : above_left);
}

// The row under PNG filter `type` (0 none, 1 sub, 2 up, 3 average, 4 paeth) into `out`,
// its type byte first. One loop per type, so that each compiles to a tight one.
void filter_row(int type, const std::uint8_t* row, const std::uint8_t* above, std::size_t size, std::size_t left,
                std::uint8_t* out)
{
    out[0] = static_cast<std::uint8_t>(type);
    std::uint8_t* o = out + 1;
    switch (type) {
    case 0:
        std::memcpy(o, row, size);
        break;
    case 1:
        std::memcpy(o, row, left);
        for (std::size_t x = left; x < size; ++x) {
            o[x] = static_cast<std::uint8_t>(row[x] - row[x - left]);
        }
        break;
    case 2:
        for (std::size_t x = 0; x < size; ++x) {
            o[x] = static_cast<std::uint8_t>(row[x] - above[x]);
        }
        break;
    case 3:
        for (std::size_t x = 0; x < left; ++x) {
            o[x] = static_cast<std::uint8_t>(row[x] - above[x] / 2);
        }
        for (std::size_t x = left; x < size; ++x) {
            o[x] = static_cast<std::uint8_t>(row[x] - (row[x - left] + above[x]) / 2);
        }
        break;
    default:
        for (std::size_t x = 0; x < left; ++x) {
            o[x] = static_cast<std::uint8_t>(row[x] - above[x]);
        }
        for (std::size_t x = left; x < size; ++x) {
            o[x] = static_cast<std::uint8_t>(row[x] - paeth(row[x - left], above[x], above[x - left]));
        }
        break;
    }
}

// libpng's measure of a filtered row: its bytes taken as signed, summed in magnitude; the
// smallest usually deflates best.
unsigned long cost_of(const std::uint8_t* filtered, std::size_t size)
{
    unsigned long sum = 0;
    for (std::size_t x = 1; x <= size; ++x) {
        sum += static_cast<unsigned long>(std::abs(static_cast<int>(static_cast<std::int8_t>(filtered[x]))));
    }
    return sum;
}

class PngEncoder final : public FrameEncoder {
public:
    PngEncoder(int width, int height, PngSamples samples, libdeflate_compressor* compressor)
        : width_(width), height_(height), samples_(samples), layout_(layout_of(samples)), compressor_(compressor),
          row_size_(static_cast<std::size_t>(width) * layout_.pixel_bytes),
          filtered_((row_size_ + 1) * static_cast<std::size_t>(height)), previous_(row_size_), current_(row_size_)
    {
        for (std::vector<std::uint8_t>& trial : trials_) {
            trial.resize(row_size_ + 1);
        }
    }
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;
    ~PngEncoder() override { libdeflate_free_compressor(compressor_); }

    base::Result<std::span<const std::uint8_t>> encode(std::span<const std::span<const std::uint8_t>> rows) override
    {
        std::fill(previous_.begin(), previous_.end(), 0);  // the first row's "above" is zeros
        base::Result<void> filtered =
            for_each_row(width_, height_, row_size_, rows,
                         [this](std::size_t y, std::span<const std::uint8_t> row) { filter(y, row); });
        if (!filtered) {
            return filtered.error();
        }
        return file();
    }

private:
    void filter(std::size_t y, std::span<const std::uint8_t> row)
    {
        const std::uint8_t* pixels = row.data();
        if (samples_ == PngSamples::grey16_little_endian) {
            // PNG's samples are big-endian.
            for (std::size_t x = 0; x + 1 < row_size_; x += 2) {
                current_[x] = row[x + 1];
                current_[x + 1] = row[x];
            }
            pixels = current_.data();
        }
        int best = 0;
        unsigned long best_cost = ~0UL;
        for (int type = 0; type < 5; ++type) {
            filter_row(type, pixels, previous_.data(), row_size_, layout_.pixel_bytes, trials_[type].data());
            if (unsigned long cost = cost_of(trials_[type].data(), row_size_); cost < best_cost) {
                best_cost = cost;
                best = type;
            }
        }
        std::memcpy(filtered_.data() + y * (row_size_ + 1), trials_[best].data(), row_size_ + 1);
        std::memcpy(previous_.data(), pixels, row_size_);
    }

    base::Result<std::span<const std::uint8_t>> file()
    {
        packed_.resize(libdeflate_zlib_compress_bound(compressor_, filtered_.size()));
        const std::size_t packed =
            libdeflate_zlib_compress(compressor_, filtered_.data(), filtered_.size(), packed_.data(), packed_.size());
        if (packed == 0) {
            return base::Failure{"the PNG's pixels could not be compressed"};
        }
        static constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        file_.assign(kSignature.begin(), kSignature.end());
        std::vector<std::uint8_t> header;
        put32(header, static_cast<std::uint32_t>(width_));
        put32(header, static_cast<std::uint32_t>(height_));
        // depth, colour type, deflate, adaptive filters, no interlacing
        header.insert(header.end(), {layout_.bit_depth, layout_.colour_type, 0, 0, 0});
        chunk("IHDR", header.data(), header.size());
        // Square pixels, as every picture is shown: one pixel a unit across and down, the
        // unit unknown.
        static constexpr std::array<std::uint8_t, 9> kSquarePixels = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        chunk("pHYs", kSquarePixels.data(), kSquarePixels.size());
        chunk("IDAT", packed_.data(), packed);
        chunk("IEND", nullptr, 0);
        return std::span<const std::uint8_t>(file_);
    }

    void chunk(const char (&type)[5], const std::uint8_t* data, std::size_t size)
    {
        put32(file_, static_cast<std::uint32_t>(size));
        const std::size_t start = file_.size();
        file_.insert(file_.end(), type, type + 4);
        if (size != 0) {
            file_.insert(file_.end(), data, data + size);
        }
        put32(file_, libdeflate_crc32(0, file_.data() + start, file_.size() - start));
    }

    const int width_;
    const int height_;
    const PngSamples samples_;
    const SampleLayout layout_;
    libdeflate_compressor* const compressor_;
    const std::size_t row_size_;
    std::vector<std::uint8_t> filtered_;  // every row's filter byte and filtered bytes
    std::vector<std::uint8_t> previous_;  // the row above, as PNG's samples
    std::vector<std::uint8_t> current_;   // this row as PNG's samples, when they differ from the input's
    std::array<std::vector<std::uint8_t>, 5> trials_;
    std::vector<std::uint8_t> packed_;
    std::vector<std::uint8_t> file_;
};

}  // namespace

MadeEncoder make_png_encoder(int width, int height, PngSamples samples)
{
    // PNG's limit, and one that keeps a row's and a picture's bytes well inside size_t.
    constexpr int kLargest = 1 << 16;
    if (width <= 0 || height <= 0 || width > kLargest || height > kLargest) {
        return base::Failure{"a PNG picture of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels cannot be written"};
    }
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(kDeflateLevel);
    if (compressor == nullptr) {
        return base::Failure{"the PNG encoder: out of memory", ENOMEM};
    }
    return std::unique_ptr<FrameEncoder>(std::make_unique<PngEncoder>(width, height, samples, compressor));
}

MadeEncoder make_png_encoder(PictureShape shape)
{
    switch (shape.layout) {
    case PixelLayout::grey16:
        return make_png_encoder(shape.width, shape.height, PngSamples::grey16_little_endian);
    case PixelLayout::rgb24:
        return make_png_encoder(shape.width, shape.height, PngSamples::rgb8);
    case PixelLayout::grey8:
        break;
    }
    return make_png_encoder(shape.width, shape.height, PngSamples::grey8);
}

}  // namespace format
