// The size and encoding time of one frame as PNG and TIFF under each option the encoders
// offer: FFmpeg's PNG encoder (the one framegrab uses) by prediction filter and compression
// level, FFmpeg's TIFF encoder by compression, libpng with its own defaults and levels, and
// framegrab's own PNG encoder, a PNG made here by row filter and deflate (zlib by strategy and level, libdeflate by
// level: what framegrab could do without FFmpeg's encoder), on the test chart and on a
// camera-like frame. All in this process; the options take turns
// round after round (a shared machine's ups and downs fall on all alike), and each figure
// is the median of the rounds' means.
//
//   picture_options [ROUNDS, default 15] [ENCODES OF EACH FRAME A ROUND, default 3]
//   picture_options --raw FOLDER    writes the two sets as raw grey frames (chart.raw,
//                                   camera.raw) for another encoder, and exits
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}
#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include "chart_frame.hpp"
#include "format/picture_format.hpp"
#include "frames.hpp"

namespace {

using Picture = std::vector<std::uint8_t>;  // 512 x 256 grey, rows in order
// Each encoder below is set up for this one size and reads exactly kWidth * kHeight = 131072 bytes
// from a Picture, so a set must hold frames of no other size.
constexpr int kWidth = 512;
constexpr int kHeight = 256;

// The half named imagehi goes first and imagelow after it, which gives the encoders one unbroken
// run of rows from top to bottom.
Picture rows_of(const frame::Frame& f)
{
    Picture p(f.imagehi.begin(), f.imagehi.end());
    p.insert(p.end(), f.imagelow.begin(), f.imagelow.end());
    return p;
}

// An FFmpeg encoder opened once with its options, as framegrab opens its own.
class AvEncoder {
public:
    // A negative `level` leaves the codec's own compression level in place. The size, pixel format
    // and level have to be on the context before avcodec_open2, which reads them to set up the
    // encoder.
    AvEncoder(AVCodecID id, const std::vector<std::pair<std::string, std::string>>& options, int level)
    {
        const AVCodec* codec = avcodec_find_encoder(id);
        context_ = avcodec_alloc_context3(codec);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        context_->width = kWidth;
        context_->height = kHeight;
        context_->pix_fmt = AV_PIX_FMT_GRAY8;
        context_->time_base = AVRational{1, 25};
        if (level >= 0) {
            context_->compression_level = level;
        }
        AVDictionary* dict = nullptr;
        for (const auto& [key, value] : options) {
            av_dict_set(&dict, key.c_str(), value.c_str(), 0);
        }
        // avcodec_open2 leaves in `dict` the entries that it did not recognise. One left over
        // counts as a refusal: otherwise a misspelt option would be measured as the default under
        // a wrong name.
        const int opened = avcodec_open2(context_, codec, &dict);
        const bool unused = av_dict_count(dict) != 0;
        av_dict_free(&dict);
        if (opened < 0 || unused) {
            throw std::runtime_error("the encoder refused its options");
        }
        // av_frame_get_buffer allocates from the format and size, so these come first; alignment 0
        // lets FFmpeg choose the one that suits the processor.
        frame_->format = AV_PIX_FMT_GRAY8;
        frame_->width = kWidth;
        frame_->height = kHeight;
        av_frame_get_buffer(frame_, 0);
    }
    // The object owns three raw FFmpeg pointers; a copy would free them a second time.
    AvEncoder(const AvEncoder&) = delete;
    AvEncoder& operator=(const AvEncoder&) = delete;
    ~AvEncoder()
    {
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&context_);
    }

    std::size_t encode(const Picture& p)
    {
        // The encoder may still hold a reference to the buffer of the frame before. This call
        // gives the frame a buffer of its own if so, and the copy below cannot change data still
        // in use.
        av_frame_make_writable(frame_);
        // FFmpeg may pad its rows, so linesize[0] can exceed 512; the rows are copied one by one,
        // each to its own start.
        for (int y = 0; y < kHeight; ++y) {
            std::copy_n(p.data() + static_cast<std::ptrdiff_t>(y) * kWidth, kWidth,
                        frame_->data[0] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[0]);
        }
        // Each frame sent must give its packet at once. An encoder that held frames back would
        // answer with an error here and be taken as failed.
        if (avcodec_send_frame(context_, frame_) < 0 || avcodec_receive_packet(context_, packet_) < 0) {
            throw std::runtime_error("the encoder failed");
        }
        // The size is read before av_packet_unref, which resets the packet for the next call.
        const auto size = static_cast<std::size_t>(packet_->size);
        av_packet_unref(packet_);
        return size;
    }

private:
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
};

// libpng's write callback: it is called with each piece of output and adds it to the vector that
// libpng_encode registered as the io pointer.
void append(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// libpng as a program calls it by default: its own filter choice and zlib level, unless
// `level` says otherwise.
std::size_t libpng_encode(const Picture& p, int level)
{
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this setjmp, which then returns nonzero. It must
    // therefore stand before the writing calls; the branch frees both structs and turns the error
    // into an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed");
    }
    png_set_write_fn(png, &out, append, nullptr);
    if (level >= 0) {
        png_set_compression_level(png, level);
    }
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y) {
        png_write_row(png, p.data() + static_cast<std::ptrdiff_t>(y) * kWidth);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out.size();
}

// A PNG written here, as framegrab could write it without FFmpeg's encoder: each row's
// filter (one of the five, or for each row the one whose bytes, taken as signed, sum
// smallest in magnitude, as libpng chooses), then deflate by zlib at `level` with
// `strategy`, or by libdeflate at `level`.
enum class RowFilter { none, sub, up, avg, paeth, adaptive };

// Predicts a pixel from its left (a), upper (b) and upper left (c) neighbours: whichever is
// nearest to a + b - c. For a = 100, b = 50, c = 60 the estimate is 90, the distances are 10, 40
// and 30, and a wins. A tie goes to a, then b; a PNG decoder breaks ties in the same order, so the
// order of the tests matters.
std::uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// One loop per filter type, so that the compiler makes each a tight one.
void filter_row(int type, const std::uint8_t* row, const std::uint8_t* above, std::uint8_t* out)
{
    // PNG counts the row above the first one as zeros, so a null `above` is replaced by this row
    // and the loops need no special case.
    static const std::uint8_t kZeros[kWidth] = {};
    const std::uint8_t* b = above != nullptr ? above : kZeros;
    // `out` takes kWidth + 1 bytes: the filter type, then the filtered pixels. Differences wrap
    // modulo 256, so 3 - 5 is stored as 254 and a decoder's addition wraps back to 3.
    out[0] = static_cast<std::uint8_t>(type);
    std::uint8_t* o = out + 1;
    switch (type) {
    case 0:
        std::copy_n(row, kWidth, o);
        break;
    case 1:
        // The first pixel has no left neighbour, which counts as 0, so it is stored as it is.
        // Starting the loop at 1 also keeps row[x - 1] inside the row.
        o[0] = row[0];
        for (int x = 1; x < kWidth; ++x) {
            o[x] = static_cast<std::uint8_t>(row[x] - row[x - 1]);
        }
        break;
    case 2:
        for (int x = 0; x < kWidth; ++x) {
            o[x] = static_cast<std::uint8_t>(row[x] - b[x]);
        }
        break;
    case 3:
        o[0] = static_cast<std::uint8_t>(row[0] - b[0] / 2);
        for (int x = 1; x < kWidth; ++x) {
            // The sum is formed as int and cannot wrap before it is halved: with 180 to the left
            // and 191 above, 371 / 2 gives 185, and a pixel of 200 is stored as 15.
            o[x] = static_cast<std::uint8_t>(row[x] - (row[x - 1] + b[x]) / 2);
        }
        break;
    default:
        // With the left and upper left neighbours at 0 the Paeth prediction is the pixel above, so
        // b[0] is subtracted directly.
        o[0] = static_cast<std::uint8_t>(row[0] - b[0]);
        for (int x = 1; x < kWidth; ++x) {
            o[x] = static_cast<std::uint8_t>(row[x] - paeth(row[x - 1], b[x], b[x - 1]));
        }
        break;
    }
}

// Index 0 holds the filter type and is left out of the sum. The largest possible sum is 512 * 128
// = 65536, well within unsigned.
unsigned cost(const std::uint8_t* filtered)
{
    unsigned sum = 0;
    for (int x = 1; x <= kWidth; ++x) {
        // Read as signed, 254 is -2 and costs 2, as a small step down should; read as unsigned it
        // would look like one of the worst values.
        sum += static_cast<unsigned>(std::abs(static_cast<int>(static_cast<std::int8_t>(filtered[x]))));
    }
    return sum;
}

// Appends one PNG chunk: length, four-letter type, data and CRC, with both numbers most
// significant byte first, so that 512 becomes 0, 0, 2, 0. `data` may be null when `size` is 0, as
// for IEND.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t size)
{
    auto be32 = [&out](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    };
    be32(static_cast<std::uint32_t>(size));
    // The CRC covers the type and the data but not the length, so its start is taken after the
    // length is written.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    be32(static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// The deflate stream: zlib with a strategy, or libdeflate (strategy -1).
std::vector<std::uint8_t> deflated(const std::vector<std::uint8_t>& in, int level, int strategy)
{
    if (strategy < 0) {
        libdeflate_compressor* c = libdeflate_alloc_compressor(level);
        // The bound is the worst case for this input size, so the compressor cannot run out of
        // room; the vector is then cut to the bytes really written.
        std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(c, in.size()));
        out.resize(libdeflate_zlib_compress(c, in.data(), in.size(), out.data(), out.size()));
        libdeflate_free_compressor(c);
        return out;
    }
    z_stream z{};
    // Window bits of 15 give a 32 KiB window and the zlib header and checksum around the stream,
    // the form PNG asks for in IDAT.
    deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy);
    // deflateBound depends on the settings made by deflateInit2, so it comes after it. With that
    // much room a single deflate call with Z_FINISH completes the stream, and no loop is needed.
    std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(in.size())));
    z.next_in = const_cast<std::uint8_t*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Filters all rows into one buffer, compresses it as one stream and builds the whole file in
// memory, so that the time covers the same work as a real encoder's; only the file's size is
// returned.
std::size_t prototype_png(const Picture& p, RowFilter filter, int level, int strategy)
{
    constexpr std::size_t kRow = kWidth + 1;
    std::vector<std::uint8_t> filtered(kRow * kHeight);
    std::uint8_t trial[5][kRow];
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* row = p.data() + static_cast<std::ptrdiff_t>(y) * kWidth;
        const std::uint8_t* above = y > 0 ? row - kWidth : nullptr;
        std::uint8_t* out = filtered.data() + static_cast<std::size_t>(y) * kRow;
        // The enumerators none to paeth have the values 0 to 4, which are PNG's filter type
        // numbers, so the cast is enough. `adaptive` is 5, no PNG type, and must not reach
        // filter_row.
        if (filter != RowFilter::adaptive) {
            filter_row(static_cast<int>(filter), row, above, out);
            continue;
        }
        int best = 0;
        // This start value lies above any cost, so type 0 is taken first. The strict comparison
        // keeps the lower type on a tie: costs of 900, 300, 300, 410 and 350 choose type 1.
        unsigned best_cost = ~0U;
        for (int type = 0; type < 5; ++type) {
            filter_row(type, row, above, trial[type]);
            if (unsigned c = cost(trial[type]); c < best_cost) {
                best_cost = c;
                best = type;
            }
        }
        std::copy_n(trial[best], kRow, out);
    }
    const std::vector<std::uint8_t> packed = deflated(filtered, level, strategy);
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Width and height as four bytes each (512 is 0, 0, 2, 0 and 256 is 0, 0, 1, 0), then 8 bits a
    // sample, grey, and zeros for the standard compression, filtering and no interlace.
    const std::uint8_t header[13] = {0, 0, kWidth >> 8, kWidth & 0xff, 0, 0, kHeight >> 8, kHeight & 0xff, 8, 0, 0,
                                     0, 0};
    std::vector<std::uint8_t> file(std::begin(kSignature), std::end(kSignature));
    chunk(file, "IHDR", header, sizeof header);
    chunk(file, "IDAT", packed.data(), packed.size());
    chunk(file, "IEND", nullptr, 0);
    return file.size();
}

// One row of the final table. Index 0 of both arrays is the test chart and index 1 the camera-like
// set, the order of `pictures` in main.
struct Option {
    std::string name;
    std::function<std::size_t(const Picture&)> encode;
    std::vector<double> round_us[2];  // by picture
    double bytes[2] = {0, 0};         // the mean over the set
};

// Takes a copy, since the sort reorders it. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 gives 3.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_ERROR);
    // Frames of the moving chart 7 apart, as BM_FrameFile takes them, and camera-like
    // frames of their own noise each: sizes and times are the means over a set.
    std::vector<Picture> pictures[2];
    for (std::uint64_t n = 0; n < 16; ++n) {
        pictures[0].push_back(rows_of(bench::chart_frame(n * 7)));
    }
    for (unsigned seed = 1; seed <= 4; ++seed) {
        pictures[1].push_back(rows_of(camera_like_frame(seed)));
    }
    const char* picture_names[2] = {"test chart (16 frames)", "camera-like (4 frames)"};
    if (argc == 3 && std::string(argv[1]) == "--raw") {
        for (int k = 0; k < 2; ++k) {
            const std::string path = std::string(argv[2]) + (k == 0 ? "/chart.raw" : "/camera.raw");
            std::FILE* out = std::fopen(path.c_str(), "wb");
            for (const Picture& p : pictures[k]) {
                // Both sets hold frames, so a failed fopen is caught here on the first one and
                // fclose below gets an open file.
                if (out == nullptr || std::fwrite(p.data(), 1, p.size(), out) != p.size()) {
                    std::perror(path.c_str());
                    return 1;
                }
            }
            std::fclose(out);
        }
        return 0;
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    const int per_round = argc > 2 ? std::atoi(argv[2]) : 3;

    // The options keep plain pointers to these encoders. Holding each by unique_ptr leaves its
    // address unchanged while the vector grows.
    std::vector<std::unique_ptr<AvEncoder>> encoders;
    std::vector<Option> options;
    auto av_option = [&](const std::string& name, AVCodecID id,
                         const std::vector<std::pair<std::string, std::string>>& o, int level) {
        encoders.push_back(std::make_unique<AvEncoder>(id, o, level));
        AvEncoder* e = encoders.back().get();
        options.push_back({name, [e](const Picture& p) { return e->encode(p); }, {}, {}});
    };
    format::MadeEncoder own_png = format::make_encoder(format::PictureFormat::png);
    if (!own_png) {
        std::fprintf(stderr, "framegrab's PNG encoder: %s\n", own_png.error().reason.c_str());
        return 1;
    }
    options.push_back({"framegrab png",
                       [e = own_png->get()](const Picture& p) {
                           const std::array<std::span<const std::uint8_t>, 1> rows{p};
                           return e->encode(rows)->size();
                       },
                       {},
                       {}});
    av_option("ffmpeg png (framegrab before)", AV_CODEC_ID_PNG, {}, -1);
    for (const char* pred : {"none", "sub", "up", "avg", "paeth", "mixed"}) {
        for (int level : {1, 3, 6, 9}) {
            av_option(std::string("ffmpeg png pred=") + pred + " level " + std::to_string(level), AV_CODEC_ID_PNG,
                      {{"pred", pred}}, level);
        }
    }
    options.push_back({"libpng defaults", [](const Picture& p) { return libpng_encode(p, -1); }, {}, {}});
    for (int level : {1, 3, 9}) {
        options.push_back({"libpng level " + std::to_string(level),
                           [level](const Picture& p) { return libpng_encode(p, level); },
                           {},
                           {}});
    }
    struct Deflate {
        const char* name;
        int strategy;
        std::vector<int> levels;
    };
    // zlib's strategies are not negative, so -1 is free to select libdeflate in deflated().
    const Deflate deflates[] = {{"zlib", Z_DEFAULT_STRATEGY, {1, 3, 6}},
                                {"zlib filtered", Z_FILTERED, {1, 3, 6}},
                                {"zlib rle", Z_RLE, {1}},  // run-length matching only: the level changes little
                                {"libdeflate", -1, {1, 3, 6, 7, 8, 9}}};
    const std::pair<const char*, RowFilter> filters[] = {
        {"up", RowFilter::up}, {"paeth", RowFilter::paeth}, {"adaptive", RowFilter::adaptive}};
    // Three filters by thirteen pairs of compressor and level make 39 options. The lambda copies
    // the filter and strategy, as the loop variables are gone when it runs.
    for (const auto& [filter_name, filter] : filters) {
        for (const Deflate& d : deflates) {
            for (int level : d.levels) {
                options.push_back({std::string("own ") + filter_name + ", " + d.name + " " + std::to_string(level),
                                   [filter = filter, level, strategy = d.strategy](const Picture& p) {
                                       return prototype_png(p, filter, level, strategy);
                                   },
                                   {},
                                   {}});
            }
        }
    }
    av_option("ffmpeg tiff (framegrab before)", AV_CODEC_ID_TIFF, {}, -1);
    for (const char* algo : {"raw", "packbits", "lzw", "deflate"}) {
        av_option(std::string("ffmpeg tiff ") + algo, AV_CODEC_ID_TIFF, {{"compression_algo", algo}}, -1);
    }
    for (int level : {1, 3, 6, 9}) {
        av_option("ffmpeg tiff deflate level " + std::to_string(level), AV_CODEC_ID_TIFF,
                  {{"compression_algo", "deflate"}}, level);
    }

    using Clock = std::chrono::steady_clock;
    for (int r = 0; r < rounds; ++r) {
        for (Option& o : options) {
            for (int k = 0; k < 2; ++k) {
                const std::vector<Picture>& set = pictures[k];
                std::size_t bytes = 0;
                const Clock::time_point start = Clock::now();
                for (int i = 0; i < per_round; ++i) {
                    for (const Picture& picture : set) {
                        bytes += o.encode(picture);
                    }
                }
                // With the default three encodes a round, 3 * 16 = 48 for the chart and 3 * 4 = 12
                // for the camera-like set.
                const double encodes = static_cast<double>(per_round) * static_cast<double>(set.size());
                // The clock is read before push_back runs, so the growth of the vector is not
                // timed.
                o.round_us[k].push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
                                        encodes);
                o.bytes[k] = static_cast<double>(bytes) / encodes;
            }
        }
    }
    std::printf("one 512 x 256 frame, medians of %d rounds (each frame of a set %d times a round), options in turn\n",
                rounds, per_round);
    std::printf("%-38s", "");
    for (const char* name : picture_names) {
        std::printf(" %24s", name);
    }
    std::printf("\n");
    for (const Option& o : options) {
        std::printf("%-38s", o.name.c_str());
        for (int k = 0; k < 2; ++k) {
            std::printf(" %10.0f B %9.1f us", o.bytes[k], median(o.round_us[k]));
        }
        std::printf("\n");
    }
    return 0;
}
