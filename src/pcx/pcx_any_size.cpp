/*
 * Builds a PCX file of a grey picture in memory, for whatever size the header can state. The size
 * and the row count are checked before the stored file is touched, so a refused call leaves the
 * previous result intact. After that the header, the encoded rows and the trailer are appended in
 * file order to one vector, which the returned span views.
 */
#include "pcx/pcx_any_size.hpp"

#include <algorithm>
#include <string>

#include "pcx/encoder.hpp"
#include "pcx/pcx_layout.hpp"

namespace pcx {
namespace {

// encLine's writer: bytes appended to the file.
struct Appender {
    std::vector<std::uint8_t>& out;
    bool put(std::uint8_t byte)
    {
        out.push_back(byte);
        return true;
    }
};

}  // namespace

base::Result<void> pcx_holds_size(int width, int height)
{
    // Line lengths are even and stored in 16 bits, so 65534 is the widest; height is stored minus
    // one, so 65536 fits as 65535.
    if (width <= 0 || height <= 0 || width > kMaxPcxWidth || height > kMaxPcxHeight) {
        return base::Failure{"PCX files hold pictures of 1 x 1 to " + std::to_string(kMaxPcxWidth) + " x " +
                             std::to_string(kMaxPcxHeight) + " pixels, not " + std::to_string(width) + " x " +
                             std::to_string(height)};
    }
    return {};
}

base::Result<std::span<const std::uint8_t>> PcxAnySize::encode(int width, int height,
                                                               std::span<const std::span<const std::uint8_t>> rows)
{
    if (base::Result<void> holds = pcx_holds_size(width, height); !holds) {
        return holds.error();
    }
    const auto row_bytes = static_cast<std::size_t>(width);
    // Rounds up to even: 5 becomes 6, 4 stays 4.
    const int bytes_per_line = width + width % 2;
    std::size_t given = 0;
    for (std::span<const std::uint8_t> part : rows) {
        if (part.size() % row_bytes != 0) {
            return base::Failure{"the picture's rows are not " + std::to_string(width) + " pixels"};
        }
        given += part.size() / row_bytes;
    }
    if (given != static_cast<std::size_t>(height)) {
        return base::Failure{"the picture has " + std::to_string(given) + " rows, not " + std::to_string(height)};
    }
    const auto header = make_header(width, height, bytes_per_line);
    bytes_.assign(header.begin(), header.end());
    // Zeroed once: each row overwrites only its first `width` bytes, so an odd width's padding
    // byte stays 0.
    line_.assign(static_cast<std::size_t>(bytes_per_line), 0);
    Appender out{bytes_};
    for (std::span<const std::uint8_t> part : rows) {
        for (std::size_t at = 0; at < part.size(); at += row_bytes) {
            std::copy_n(part.data() + at, row_bytes, line_.begin());
            // The result can be ignored because Appender's put never returns false.
            encLine(line_.data(), bytes_per_line, out);
        }
    }
    bytes_.insert(bytes_.end(), kTrailer.begin(), kTrailer.end());
    return std::span<const std::uint8_t>(bytes_);
}

}  // namespace pcx
